/*
 * Logs what the player window's commands do to playback, the service, stations, listener actions,
 * tool windows, the browser and the dialogs, as lines in one vector. commands() fills the four
 * places of WindowCommands with this object, and a command table can be given the same object for
 * its remaining ports, so one list shows the complete order of a command's effects. The two
 * dialogs with a result return chosenFile and enteredUrl, which a test sets before running the
 * command.
 */
#pragma once
// The ports the player window's commands reach, all in one recorder.

#include "ports/uiports.h"
#include "state/playerstate.h"
#include "ui/command_table.h"

#include <optional>
#include <string>
#include <vector>

namespace velkari::test {

// Every port as one recorder: each call appends a line to `calls`.
class RecordingPorts final : public PlaybackCommands,
                             public ServiceCommands,
                             public StationCommands,
                             public ListenerActions,
                             public ToolWindows,
                             public Browser,
                             public CommandDialogs
{
public:
    WindowCommands commands() { return {*this, *this, *this, *this}; }

    void PlayLocalFile(const std::string& path) override { log("PlayLocalFile " + path); }
    void PlayUserUrl(const std::string& url) override { log("PlayUserUrl " + url); }
    void Play() override { log("Play"); }
    void Stop() override { log("Stop"); }
    void Pause() override { log("Pause"); }
    // The flag is part of the line, so a test can tell moving on and playing from merely moving
    // on.
    void NextEntry(bool play) override { log(play ? "NextEntry play" : "NextEntry"); }
    void PreviousEntry() override { log("PreviousEntry"); }
    void DrawTimeReadout() override { log("DrawTimeReadout"); }

    void Connect() override { log("Connect"); }
    void Disconnect() override { log("Disconnect"); }

    void RunStationsWindow() override { log("RunStationsWindow"); }
    void RefreshPresetButtons() override { log("RefreshPresetButtons"); }
    void SyncPresetButtons() override { log("SyncPresetButtons"); }
    void OnPresetClicked(int preset) override { log("OnPresetClicked " + std::to_string(preset)); }
    void BuyCd() override { log("BuyCd"); }
    void ShowArtistInfo() override { log("ShowArtistInfo"); }
    void RateCurrentTrack(int r) override { log("RateCurrentTrack " + std::to_string(r)); }
    void ReviewArtist() override { log("ReviewArtist"); }
    void ReadReviews() override { log("ReadReviews"); }
    void AddCurrentTrackToMyStation(const TrackInfo* shown) override
    {
        // A null pointer is allowed and gives the bare name; otherwise the title is added, as in
        // "AddCurrentTrackToMyStation Named".
        log(shown ? "AddCurrentTrackToMyStation " + shown->title : "AddCurrentTrackToMyStation");
    }
    void EditMyStation() override { log("EditMyStation"); }
    void BroadcastMyStation() override { log("BroadcastMyStation"); }

    void ShowPlaylistWindow() override { log("ShowPlaylistWindow"); }
    void RunEqualizerWindow() override { log("RunEqualizerWindow"); }
    void RunOptions() override { log("RunOptions"); }
    void PlaylistSavePrompt() override { log("PlaylistSavePrompt"); }
    void PlaylistKeepUnasked() override { log("PlaylistKeepUnasked"); }

    bool OpenInBrowser(const std::string& url) override
    {
        log("OpenInBrowser " + url);
        return true;
    }

    std::optional<std::string> ChooseMpegFile() override
    {
        log("ChooseMpegFile");
        // Empty unless a test sets it, which stands for a dialog closed without a choice. The
        // value isn't used up, so a second call gets the same file.
        return chosenFile;
    }
    std::optional<std::string> EnterUrl(const std::string& lastUrl) override
    {
        // The last address is logged so a test can see what the dialog was offered as its starting
        // text.
        log("EnterUrl " + lastUrl);
        return enteredUrl;
    }
    void RunAbout() override { log("RunAbout"); }

    // Public so that a test's own callbacks can add lines between those of the ports.
    void log(const std::string& s) { calls.push_back(s); }

    std::vector<std::string> calls;
    std::optional<std::string> chosenFile;
    std::optional<std::string> enteredUrl;
};

} // namespace velkari::test
