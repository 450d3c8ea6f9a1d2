#pragma once
// A player window on a synthetic skin whose every pixel names its own place:
// red = x mod 256, green = y mod 256, blue = x / 256 + 2 * (y / 256). Reading a
// window pixel therefore says which skin pixel was copied there.

#include "app/player_ticks.h"
#include "app/tick_scheduler.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "state/skinlayout.h"
#include "support/fakeclock.h"
#include "support/recordingprompts.h"
#include "support/recordingwindowports.h"
#include "ui/player_window.h"

#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>
#include <string>

namespace velkari::test {

// For example (300, 260) gives red 44, green 4 and blue 1 + 2 * 1 = 3. Colours stay unique only
// while x is below 512: (512, 0) would get the same blue as (0, 256), and the same red and green.
inline QRgb skinPixel(int x, int y)
{
    return qRgb(x % 256, y % 256, x / 256 + 2 * (y / 256));
}

inline QImage SyntheticSkin()
{
    // RGB32 pixels read back fully opaque, as qRgb() makes them, so whole values can be compared
    // without masking the alpha.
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
    // Offsets within the sprite, inclusive, so a sprite 10 wide is checked at columns 0 and 9. The
    // sprite must not be empty, or the offsets turn to -1.
    const QPoint corners[] = {{0, 0},
                              {sprite.width() - 1, 0},
                              {0, sprite.height() - 1},
                              {sprite.width() - 1, sprite.height() - 1}};
    for (const QPoint& c : corners) {
        const QPoint s = sprite.topLeft() + c;
        // The same offset is applied on both sides: a sprite from (100, 50) shown at (20, 10)
        // needs skinPixel(100, 50) at window pixel (20, 10). This holds only for a window on the
        // synthetic skin, and what lies between the corners is not compared.
        if (window.pixel(at + c) != skinPixel(s.x(), s.y()))
            return false;
    }
    return true;
}

// A station event that does nothing when started or finished; a test picks only the answer to
// UsesPane().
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
    // What the tick drives besides the window's own parts. The connection's step is
    // never at rest unless a test says otherwise, so the ticks keep coming.
    PlayerTickSteps timer{.connection = {{}, [] { return DueIn(0); }}};
    TickScheduler ticks;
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
                                    ticks,
                                    {},
                                    "http://home.test/",
                                    "http://home.test/download/help.html"});
        window->attach(ports.commands());
        ticks.setSteps(PlayerTickOrder(*window, timer));
        PaintEachTickAtItsEnd(ticks, *window);
        window->setCursorReader([this]() -> std::optional<QPoint> { return cursor; });
        if (!initialise)
            return;
        window->OnInitDialog();
        window->show();
        ports.calls.clear();
    }
    WindowWorld() : WindowWorld([](WindowWorld&) {}) {}

    // One tick, as the timer runs it; nothing once the window has stopped the ticks.
    void tick() { ticks.tickNow(); }
    const QImage& screen() const { return window->face().windowImage(); }
    QRect rectOf(int id) const { return skin::faceControlRect(id).toQRect(); }
    void listen() { connection.playerMode = PlayerMode::ServiceListening; }
};

} // namespace velkari::test
