#pragma once
// A player window on a synthetic skin whose every pixel names its own place:
// red = x mod 256, green = y mod 256, blue = x / 256 + 2 * (y / 256). Reading a
// window pixel therefore says which skin pixel was copied there.

#include "settings/settingsrecord.h"
#include "state/playerstate.h"
#include "support/fakeclock.h"
#include "support/recordingprompts.h"
#include "ui/player_window.h"
#include "ui/skin_layout.h"

#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkari::test {

inline QRgb skinPixel(int x, int y)
{
    return qRgb(x % 256, y % 256, x / 256 + 2 * (y / 256));
}

inline QImage SyntheticSkin()
{
    QImage img(skin::kSkinWidth, skin::kSkinHeight, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, skinPixel(x, y));
    return img;
}

// Whether the window shows `sprite` (a skin rectangle) with its top left at `at`:
// the corners of the copy are checked.
inline bool shows(const QImage& window, const QPoint& at, const QRect& sprite)
{
    const QPoint corners[] = {{0, 0},
                              {sprite.width() - 1, 0},
                              {0, sprite.height() - 1},
                              {sprite.width() - 1, sprite.height() - 1}};
    for (const QPoint& c : corners) {
        const QPoint s = sprite.topLeft() + c;
        if (window.pixel(at + c) != skinPixel(s.x(), s.y()))
            return false;
    }
    return true;
}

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
        return chosenFile;
    }
    std::optional<std::string> EnterUrl(const std::string& lastUrl) override
    {
        log("EnterUrl " + lastUrl);
        return enteredUrl;
    }
    void RunAbout() override { log("RunAbout"); }

    void log(const std::string& s) { calls.push_back(s); }

    std::vector<std::string> calls;
    std::optional<std::string> chosenFile;
    std::optional<std::string> enteredUrl;
};

class PaneEvent final : public CStationEvent
{
public:
    explicit PaneEvent(int usesPane) : CStationEvent(1), m_usesPane(usesPane) {}
    int UsesPane() const override { return m_usesPane; }
    void Start() override {}
    void Finish() override {}

private:
    int m_usesPane;
};

struct WindowWorld
{
    FakeClock clock;
    RecordingPrompts prompts;
    SettingsRecord settings{};
    ConnectionState connection;
    RecordingPorts ports;
    // The start-up steps; none by default.
    StartupSteps startup;
    // What the window's timer drives; none by default.
    TimerSteps timer;
    // Off: the window is made and attached but not initialised or shown, for the
    // tests of its start.
    bool initialise = true;
    QPoint cursor{100, 100};
    std::unique_ptr<playerdialog> window;

    // `prepare` may change the settings before the window initialises; `skin` is the
    // synthetic skin unless a test wants the real artwork.
    template <class Prepare>
    explicit WindowWorld(Prepare prepare, const QImage& skin = SyntheticSkin())
    {
        prepare(*this);
        window = std::make_unique<playerdialog>(
            skin, PlayerWindowPorts{ports,
                                    ports,
                                    ports,
                                    prompts,
                                    clock,
                                    settings,
                                    connection,
                                    startup,
                                    timer,
                                    {},
                                    "http://home.test/",
                                    "http://home.test/download/help.html"});
        window->attach(ports.commands());
        window->setCursorReader([this]() -> std::optional<QPoint> { return cursor; });
        if (!initialise)
            return;
        window->OnInitDialog();
        window->show();
        ports.calls.clear();
    }
    WindowWorld() : WindowWorld([](WindowWorld&) {}) {}

    const QImage& screen() const { return window->face().windowImage(); }
    QRect rectOf(int id) const { return skin::faceControlRect(id).toQRect(); }
    void listen() { connection.playerMode = PlayerMode::ServiceListening; }
};

} // namespace velkari::test
