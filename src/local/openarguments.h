#pragma once
// What the command line (or a second start, or a desktop client) asks to play:
// MP3 files, m3u playlists and http, https or tcp stream addresses. Each
// argument is checked before anything plays, as the Open and Enter URL commands
// check what they are given; a bad one gets its own message and the rest still
// play.

#include <string>
#include <vector>

namespace velkari {

class PlaybackCommands;
class Playlist;
class PlaylistEditor;
class PlaylistPlayer;
class Prompts;

struct OpenItem
{
    enum Kind
    {
        File,     // an MPEG file on this machine (absolute path)
        Playlist, // an .m3u or .m3u8 file on this machine (absolute path)
        Stream,   // an http, https or tcp address
        Bad,      // `message` says why
    };
    Kind kind = Bad;
    std::string value;
    std::string message;
    bool operator==(const OpenItem&) const = default;
};

// `workingDirectory` resolves relative paths: the second start's own, since the
// running player may have started elsewhere.
OpenItem ClassifyOpenArgument(const std::string& argument, const std::string& workingDirectory);
std::vector<std::string> AbsoluteOpenArguments(const std::vector<std::string>& arguments,
                                               const std::string& workingDirectory);

// Plays what was asked for. One file plays as Open plays it, one address as
// Enter URL plays it, one playlist as the playlist window opens it; several are
// added to the playlist, which then plays from the first of them. All of them
// leave the service.
struct OpenPorts
{
    PlaybackCommands& playback;
    Playlist& playlist;
    PlaylistEditor& editor;
    PlaylistPlayer& player;
    Prompts& prompts;
};
void PlayOpenArguments(const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, OpenPorts ports);

} // namespace velkari
