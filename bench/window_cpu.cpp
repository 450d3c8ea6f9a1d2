// How much CPU the player window costs by itself: the window runs on the display
// (use Xvfb) with nothing playing and nothing plugged into its timer but the lid
// and the idle check, for the given number of seconds, idle or with the lid
// opening and closing without pause. Prints CPU seconds per minute.
//
//   velkari-bench-window [idle|lid] [seconds] [skin.bmp]

#include "app/player_ticks.h"
#include "app/tick_scheduler.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "state/skinlayout.h"
#include "ui/player_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

using namespace velkari;

// Nothing is wired: the benchmark measures the window alone.
class Unplugged final : public PlaybackCommands,
                        public ServiceCommands,
                        public StationCommands,
                        public ListenerActions,
                        public ToolWindows,
                        public Browser,
                        public CommandDialogs,
                        public Prompts
{
public:
    void PlayLocalFile(const std::string&) override {}
    void PlayUserUrl(const std::string&) override {}
    void Play() override {}
    void Stop() override {}
    void Pause() override {}
    void NextEntry(bool) override {}
    void PreviousEntry() override {}
    void DrawTimeReadout() override {}
    void Connect() override {}
    void Disconnect() override {}
    void RunStationsWindow() override {}
    void RefreshPresetButtons() override {}
    void SyncPresetButtons() override {}
    void OnPresetClicked(int) override {}
    void BuyCd() override {}
    void ShowArtistInfo() override {}
    void RateCurrentTrack(int) override {}
    void ReviewArtist() override {}
    void ReadReviews() override {}
    void AddCurrentTrackToMyStation(const TrackInfo*) override {}
    void EditMyStation() override {}
    void BroadcastMyStation() override {}
    void ShowPlaylistWindow() override {}
    void RunEqualizerWindow() override {}
    void RunOptions() override {}
    void PlaylistSavePrompt() override {}
    void PlaylistKeepUnasked() override {}
    bool OpenInBrowser(const std::string&) override { return false; }
    std::optional<std::string> ChooseMpegFile() override { return std::nullopt; }
    std::optional<std::string> EnterUrl(const std::string&) override { return std::nullopt; }
    void RunAbout() override {}
    // Goes to stderr, so stdout carries only the result line and can be captured on its own.
    void messageBox(const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // Answers at once with Ok, so no dialog waits for a person during an unattended run.
    NoticeResult notice(const std::string&) override { return NoticeResult::Ok; }
};

// User plus system time of the whole process, every thread included, since it started. Only the
// difference between two calls says anything about an interval. With 1.25 s user and 0.50 s system
// the sums are 1 s and 750000 us, giving 1.75. Work the display server does in its own process is
// not counted.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A null path selects the built-in resource. A path that fails to load falls through to the drawn
// picture, not to the resource.
QImage loadSkin(const char* path)
{
    QImage skin(path != nullptr ? QString::fromLocal8Bit(path)
                                : QString::fromLatin1(skin::kSkinResource));
    if (!skin.isNull())
        return skin;
    // No skin at hand: a plain picture of the right size costs the same to draw.
    skin = QImage(skin::kSkinWidth, skin::kSkinHeight, QImage::Format_RGB32);
    // A gradient that repeats every 256 pixels: column 300 gets red 44, row 10 gets green 10, and
    // blue stays at 128.
    for (int y = 0; y < skin.height(); ++y)
        for (int x = 0; x < skin.width(); ++x)
            skin.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return skin;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before any widget. It also strips the options Qt itself knows from argc and
    // argv, so the positional arguments are read after it.
    QApplication app(argc, argv);
    // Any other word, or none, gives the idle run.
    const bool lid = argc > 1 && std::strcmp(argv[1], "lid") == 0;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const char* skinPath = argc > 3 ? argv[3] : nullptr;

    // The objects handed to the window are declared before it, so they are destroyed after it.
    SystemClock clock;
    Unplugged ports;
    SettingsRecord settings{};
    ConnectionState connection;
    TickScheduler ticks;
    playerdialog window(loadSkin(skinPath), PlayerWindowPorts{ports,
                                                              ports,
                                                              ports,
                                                              ports,
                                                              clock,
                                                              settings,
                                                              connection,
                                                              {},
                                                              ticks,
                                                              {},
                                                              "",
                                                              ""});
    window.attach({ports, ports, ports, ports});
    // Nothing else is plugged in, and the ticks never rest: the full rate.
    ticks.setSteps(PlayerTickOrder(window, {.display = {{}, [] { return DueIn(0); }}}));
    if (!window.OnInitDialog())
        return 1;

    // Declared outside the branch so that it still lives while exec() runs. In an idle run it is
    // never started and adds no wake-ups.
    QTimer animate;
    if (lid) {
        window.lid().CloseNow();
        // Acts only when the lid stands at frame 1 or frame 8. At a frame between them, say 4, it
        // does nothing and the movement under way goes on.
        QObject::connect(&animate, &QTimer::timeout, [&] {
            CLidControl& l = window.lid();
            if (l.frame() == 1)
                l.Click();
            else if (l.frame() == 8)
                l.CloseAnimated();
        });
        // A lid that has reached an end frame waits about 50 ms at most before it is sent back.
        // These 20 checks a second are part of the lid figure.
        animate.start(50);
    }
    window.show();
    double startCpu = 0;
    // The first second, with start-up and first painting, stays out of the figure. The callback
    // runs only once exec() is handling events.
    QTimer::singleShot(1000, [&] { startCpu = cpuSeconds(); });
    // Counted from the same moment as the timer above, so for 30 seconds it fires at 31000 ms, 30
    // s after the starting value was taken. 0.9 s used in that time prints as 0.9 * 60 / 30 =
    // 1.800 per minute.
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        const double used = cpuSeconds() - startCpu;
        std::printf("window %s: %.3f s CPU in %d s = %.3f s CPU per minute\n",
                    lid ? "lid animating" : "idle", used, seconds, used * 60.0 / seconds);
        // Pushes the result out before the window is told to exit, even when stdout is a pipe and
        // therefore buffered.
        std::fflush(stdout);
        window.OnCommand(CmdExit);
    });
    // The window's result is turned round for the shell: 0 from exec() becomes exit status 1,
    // anything else becomes 0.
    return window.exec() == 0 ? 1 : 0;
}
