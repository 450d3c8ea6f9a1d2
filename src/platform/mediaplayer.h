#pragma once
// The player as desktop media controls see it: what plays, how loud, what may be
// done next, and the commands they may give. The session-bus service reads the
// state on every tick and tells the desktop what changed; the player implements
// the port on its own commands, with their rules.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

enum class MediaStatus
{
    Stopped,
    Playing,
    Paused
};

struct MediaTrack
{
    // A stable name for the track while it is current; a new track gets a new one.
    std::string id;
    std::string title;
    std::string artist;
    std::string album;
    std::string artUrl; // file:// address of the cover, or empty
    std::optional<int64_t> lengthUs;
    bool operator==(const MediaTrack&) const = default;
};

struct MediaState
{
    MediaStatus status = MediaStatus::Stopped;
    MediaTrack track;
    double volume = 0.0; // 0..1 on the mixer
    bool hasVolume = false;
    std::optional<int64_t> positionUs; // files only
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false; // a local file with a length
};

// The properties that desktop clients are told about when they change. The
// position is not among them: it moves all the time and clients ask for it.
enum class MediaProperty
{
    PlaybackStatus,
    Metadata,
    Volume,
    CanGoNext,
    CanGoPrevious,
    CanPlay,
    CanPause,
    CanSeek,
};
std::vector<MediaProperty> ChangedMediaProperties(const MediaState& before,
                                                  const MediaState& after);
const char* MediaPropertyName(MediaProperty p);
const char* MediaStatusName(MediaStatus s);

class MediaPlayerPort
{
public:
    virtual ~MediaPlayerPort() = default;
    virtual MediaState mediaState() const = 0;
    virtual void Raise() = 0;
    virtual void Quit() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void PlayPause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual void SetVolume(double volume) = 0;
    // Moves the position of what plays (when canSeek) to a point, or by an offset
    // from where it is; the position it went to, nothing when it cannot seek.
    virtual std::optional<int64_t> SetPosition(int64_t /*positionUs*/) { return std::nullopt; }
    virtual std::optional<int64_t> SeekBy(int64_t /*offsetUs*/) { return std::nullopt; }
    // Files, playlists and stream addresses from a desktop client or a second
    // start of the program, played as the command line plays them.
    virtual void OpenArguments(const std::vector<std::string>& arguments) = 0;
};

} // namespace velkari
