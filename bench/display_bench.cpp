// CPU cost of the display panel's 50 ms tick on the window's face surface while
// the ticker cycles and the message area pages, nothing playing.
//
// First with a stepped clock: 50 ms per tick, so a minute of ticks runs in a
// moment and the CPU it took is what one minute of the timer costs the panel and
// the face's flushes into the window image. Then in real time: a 50 ms QTimer
// drives the panel on a window that repaints what the face reports changed, so
// the event loop and painting are counted too (on $DISPLAY when there is one,
// else on the offscreen platform).
//
//   velkari-bench-display [MINUTES] [REALTIME_SECONDS]   (defaults 5 and 30)

#include "display/displaypanel.h"
#include "display/picturefetch.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "ui/skin_face.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using namespace velkari;

// Time stands still until advance() is called, so the panel sees the same run of moments however
// fast the loop goes. The four readings come from the one counter and therefore agree with each
// other.
class SteppedClock final : public Clock
{
public:
    std::time_t seconds() const override { return std::time_t(m_ms / 1000); }
    int millisecondPart() const override { return int(m_ms % 1000); }
    int64_t monotonicMs() const override { return m_ms; }
    // The cast keeps the low 32 bits: the start value of 10^12 ms reads as 3,567,587,328 here, and
    // the count wraps to 0 after about 8.4 days of stepped time.
    uint32_t tickCount() const override { return uint32_t(m_ms); }
    void advance(int64_t ms) { m_ms += ms; }

private:
    int64_t m_ms = 1'000'000'000'000;
};

// Fixed answers, with only the mode left to the caller, so two runs differ in nothing else the
// panel asks its source.
class Readouts final : public PanelSource
{
public:
    PlayerMode playerMode() const override { return mode; }
    std::optional<TimeReadout> timeReadout() const override { return std::nullopt; }
    int bitRate() const override { return 0; }
    bool stereo() const override { return false; }
    std::string currentStationName() const override { return "Late Jazz"; }
    PlayerMode mode = PlayerMode::Idle;
};

class SilentPrompts final : public Prompts
{
public:
    void messageBox(const std::string&) override {}
    NoticeResult notice(const std::string&) override { return NoticeResult::Cancel; }
};

// A stand-in skin: gradients, so copies move real pixels.
QImage benchSkin()
{
    QImage skin(432, 436, QImage::Format_RGB32);
    for (int y = 0; y < skin.height(); ++y)
        for (int x = 0; x < skin.width(); ++x)
            skin.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return skin;
}

// This clock adds up the CPU time of all the process's threads and stands still while they sleep,
// so differences are work done and not time waited.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Returns CPU seconds per stepped minute, but the three counts come back as totals over the whole
// run; main() divides them. minutes must be at least 1.
double run(PlayerMode mode, int minutes, int& flushes, int& itemChanges, int& pages)
{
    SteppedClock clock;
    Readouts readouts;
    readouts.mode = mode;
    SilentPrompts prompts;
    PictureFetcher fetcher(prompts, "/tmp");
    SkinFace face(benchSkin());
    flushes = 0;
    // The sink only counts, so window painting has no part in this figure. It is set before the
    // panel is initialised, so updates reported during the setup count too.
    face.setUpdateSink([&](const QRect&) { ++flushes; });
    DisplayPanel panel(clock, readouts, fetcher);
    panel.InitDisplayPanel(face);
    panel.RefreshDisplayPanel();

    panel.SetArtist("The Quiet Hours");
    panel.SetSong("Blue in the Morning Light");
    panel.SetAlbum("Songs for Late Listeners");
    panel.SetHeadline("New on Velkari: the late jazz station plays all night", false);
    panel.AddPanelMessage("Welcome to Velkari. Tonight the jazz station plays the finest late "
                          "recordings from four decades, with a new set every hour, requests "
                          "taken on the site and a live hour at midnight.",
                          0, 16);

    itemChanges = 0;
    pages = 0;
    auto item = panel.ticker().current();
    int message = panel.messages().currentMessageId();
    int firstLine = 0;
    double spent = 0;
    const int ticks = minutes * 60 * 20;
    for (int i = 0; i < ticks; ++i) {
        clock.advance(50);
        // Every 800 ticks is 40 s and, below, every 1800 is 90 s. Both fire at i = 0 as well, so 5
        // minutes bring 8 messages and 4 headlines.
        if (i % (20 * 40) == 0)
            panel.AddPanelMessage("Rate this track with the rate button", 1, 0);
        if (i % (20 * 90) == 0)
            panel.SetHeadline("Headline number " + std::to_string(i), false);
        // The clock is read right around the tick, which leaves the new messages, the headlines
        // and the counting below out of the sum.
        const double before = cpuSeconds();
        panel.DisplayTick();
        spent += cpuSeconds() - before;
        if (panel.ticker().current() != item) {
            item = panel.ticker().current();
            ++itemChanges;
        }
        const PanelMessage* m = panel.messages().currentMessage();
        // A page is a new message or the same one moved to another first line. With no message
        // showing the remembered pair stays, so the same page returning after a gap is not counted
        // again.
        if (m && (m->id != message || m->firstLine != firstLine)) {
            message = m->id;
            firstLine = m->firstLine;
            ++pages;
        }
    }
    return spent / minutes;
}

class FaceWindow final : public QWidget
{
public:
    explicit FaceWindow(SkinFace& face) : m_face(face)
    {
        setFixedSize(face.windowImage().size());
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // update() only queues the area; Qt joins what is queued into one paint event, so several
        // changes in a tick cost one repaint.
        face.setUpdateSink([this](const QRect& r) { update(r); });
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        // Going through the region's own rectangles avoids copying all that lies between two small
        // changes far apart.
        for (const QRect& r : event->region())
            p.drawImage(r.topLeft(), m_face.windowImage(), r);
    }

private:
    SkinFace& m_face;
};

// With tickPanel false the timer still fires and the window still stands, which gives the base
// figure to set against the full one. The result is scaled to a minute: 0.1 s of CPU in 30 s
// returns 0.2.
double runRealTime(int seconds, bool tickPanel)
{
    SystemClock clock;
    Readouts readouts;
    SilentPrompts prompts;
    PictureFetcher fetcher(prompts, "/tmp");
    SkinFace face(benchSkin());
    DisplayPanel panel(clock, readouts, fetcher);
    FaceWindow window(face);
    window.show();
    panel.InitDisplayPanel(face);
    panel.RefreshDisplayPanel();
    panel.SetArtist("The Quiet Hours");
    panel.SetSong("Blue in the Morning Light");
    panel.SetAlbum("Songs for Late Listeners");
    panel.AddPanelMessage("Welcome to Velkari. Tonight the jazz station plays the finest late "
                          "recordings from four decades, with a new set every hour, requests "
                          "taken on the site and a live hour at midnight.",
                          0, 16);
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!tickPanel)
            return;
        // 800 ticks take 40 s, so the default 30 s run, about 600 ticks, ends before this message
        // is added.
        if (++ticks % (20 * 40) == 0)
            panel.AddPanelMessage("Rate this track with the rate button", 1, 0);
        panel.DisplayTick();
    });
    // Settle the window before measuring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    timer.start(50);
    const double start = cpuSeconds();
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return (cpuSeconds() - start) * 60.0 / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen while QApplication is constructed, so this must come first. A
    // platform the user set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;

    int flushes = 0, items = 0, pages = 0;
    const double idle = run(PlayerMode::Idle, minutes, flushes, items, pages);
    // Integer division drops the remainder: 14 pages in 5 minutes print as 2.
    std::printf("display tick, nothing playing, ticker cycling, messages paging:\n"
                "  %.4f s CPU per minute (per minute: %d window updates, %d ticker items, "
                "%d message pages)\n",
                idle, flushes / minutes, items / minutes, pages / minutes);
    const double listening = run(PlayerMode::ServiceListening, minutes, flushes, items, pages);
    std::printf("display tick while listening (logo animation and cover zoom as well):\n"
                "  %.4f s CPU per minute (per minute: %d window updates, %d ticker items, "
                "%d message pages)\n",
                listening, flushes / minutes, items / minutes, pages / minutes);
    std::printf("real time, 20 Hz timer, window repainting on %s, %d s:\n",
                qPrintable(QGuiApplication::platformName()), seconds);
    std::fflush(stdout);
    std::printf("  %.4f s CPU per minute, whole process\n", runRealTime(seconds, true));
    std::printf("  %.4f s CPU per minute of it for the same timer and window without the panel\n",
                runRealTime(seconds, false));
    std::printf("goal for the whole player, nothing playing: under 0.30 s per minute\n");
    return 0;
}
