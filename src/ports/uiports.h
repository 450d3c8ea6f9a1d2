#pragma once
// What the player window calls in subsystems other people own. Each interface is
// named after the operations it carries and is implemented by the object that
// owns them (playback control, the connection, the stations, the listener's
// commands, the tool windows, the dialogs); tests implement them with recording
// fakes.
//
// Common contract: every call is made on the user-interface thread, from a
// command handler, the 50 ms timer or the window's initialisation. The window
// holds references only; the wiring keeps the objects alive for the window's
// lifetime. Calls report failure to the user themselves (through Prompts) and
// return nothing unless stated.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velkari {

class CSkinSlider;
struct TrackInfo;

// Playback control and the playlist.
class PlaybackCommands
{
public:
    virtual ~PlaybackCommands() = default;
    // Leaves the service if needed, opens and plays the file, reads its tag and
    // clears the playlist-active setting.
    virtual void PlayLocalFile(const std::string& path) = 0;
    // Leaves the service if needed, plays the address, stores it as the last URL
    // and enters the user-stream mode. The text is passed on unchecked.
    virtual void PlayUserUrl(const std::string& url) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    // The playlist's next and previous entries; nothing on an empty playlist.
    virtual void NextEntry(bool play) = 0;
    virtual void PreviousEntry() = 0;
    // Redraws only the time readout (after the count direction changed).
    virtual void DrawTimeReadout() = 0;
    // Moves the playing local file's position by this many seconds (back when
    // negative), kept within the file; nothing for streams and the service.
    virtual void SeekBy(int /*seconds*/) {}
};

// The service connection.
class ServiceCommands
{
public:
    virtual ~ServiceCommands() = default;
    // Start connecting; the connection puts the window in its connected state.
    virtual void Connect() = 0;
    // Leave the service; the connection puts the window in its local-player state.
    virtual void Disconnect() = 0;
};

// The presets.
class StationCommands
{
public:
    virtual ~StationCommands() = default;
    // Labels and tooltips of the preset buttons from the presets' names.
    virtual void RefreshPresetButtons() = 0;
    // The latched look of the presets from the current station.
    virtual void SyncPresetButtons() = 0;
    // preset is 1 to 5.
    virtual void OnPresetClicked(int preset) = 0;
};

// Ratings, reviews, MyStation and the service's pages.
class ListenerActions
{
public:
    virtual ~ListenerActions() = default;
    virtual void BuyCd() = 0;
    virtual void ShowArtistInfo() = 0;
    // rating is 0 to 10.
    virtual void RateCurrentTrack(int rating) = 0;
    virtual void ReviewArtist() = 0;
    virtual void ReadReviews() = 0;
    // `shown` is the track the menu named as it dropped (null when it named none);
    // it stays valid for the call only.
    virtual void AddCurrentTrackToMyStation(const TrackInfo* shown) = 0;
    virtual void EditMyStation() = 0;
    virtual void BroadcastMyStation() = 0;
};

// Windows of their own that the face opens.
class ToolWindows
{
public:
    virtual ~ToolWindows() = default;
    // Creates the playlist window (hidden) when it has none yet, then shows it.
    virtual void ShowPlaylistWindow() = 0;
    // Runs the equalizer window modally.
    virtual void RunEqualizerWindow() = 0;
    // Runs the stations window modally and returns when it has closed.
    virtual void RunStationsWindow() = 0;
    // Runs the preferences sheet titled "Options" modally and applies its results;
    // it calls PlayerWindow::ApplyStayOnTop when that setting changed.
    virtual void RunOptions() = 0;
    // Asks "Do you want to save your playlist?" when the playlist has unsaved
    // changes and honours the answer. Returns when done.
    virtual void PlaylistSavePrompt() = 0;
    // The quit from outside: keeps the playlist's unsaved changes without asking.
    virtual void PlaylistKeepUnasked() = 0;
};

// Opening a page in the user's browser. False when it could not be opened (the
// browser side has told the user why).
class Browser
{
public:
    virtual ~Browser() = default;
    virtual bool OpenInBrowser(const std::string& url) = 0;
};

// What the banner drawer asks of the service. Requests never wait for an answer.
class BannerService
{
public:
    virtual ~BannerService() = default;
    // The banner request: the service answers with the next banner.
    virtual void RequestBanner() = 0;
    // The click report for a banner.
    virtual void ReportBannerClicked(int bannerId) = 0;
};

// The dialogs the window's own commands show. Production shows the real modal
// dialogs (ui/window_dialogs.h); a test answers at once.
class CommandDialogs
{
public:
    virtual ~CommandDialogs() = default;
    // The open-file dialog with the MPEG filter; the chosen path, or nothing.
    virtual std::optional<std::string> ChooseMpegFile() = 0;
    // The "Enter URL" dialog preset with `lastUrl`; the text on OK, else nothing.
    virtual std::optional<std::string> EnterUrl(const std::string& lastUrl) = 0;
    virtual void RunAbout() = 0;
};

// The steps of the window's initialisation that belong to other subsystems, in
// the order they run. An empty function means that subsystem has nothing to do.
struct StartupSteps
{
    // After the sliders have their knobs and travel: bind them to the mixer.
    std::function<void(CSkinSlider& volume, CSkinSlider& pan)> bindMixerSliders;
    std::function<void()> initialiseDisplayPanel;
    std::function<void()> createDecoderPlayer;
    // The registration and login step; false when the user gave up, which ends
    // the window at once.
    std::function<bool()> runAccountStep;
    std::function<void()> prepareDrawer;
    std::function<void()> initialiseLevelMeter;
    // Creates the playlist window object and, when the playlist was active,
    // reloads it and moves to its first entry without playing. Runs before the
    // connect at start, after going local otherwise.
    std::function<void()> restorePlaylist;
    // Last: every step above is done and the window is about to run.
    std::function<void()> ready;
    // Asked before the connect at start: true when this start stays out of the
    // service whatever the settings say (the command line named something to play);
    // empty is false.
    std::function<bool()> staysLocal;
};

// The tick that drives the face and what it shows. The window starts it once it
// has initialised and stops it when its loop ends.
class Ticks
{
public:
    virtual ~Ticks() = default;
    // False when no timer could be had.
    virtual bool StartTicks() = 0;
    virtual void StopTicks() = 0;
};

} // namespace velkari
