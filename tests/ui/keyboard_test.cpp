// The face without a mouse: Tab and Shift+Tab tour the controls with a visible
// mark, Space and Enter press, the arrows move a slider, and the window's own keys
// still act whatever control has the focus.

#include "window_fixture.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace velkari::test {
namespace {

using namespace velkari::skin;

// Activates the window, so the keyboard reaches it.
void activate(WindowWorld& w)
{
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
}

std::string focusedName()
{
    QWidget* f = QApplication::focusWidget();
    return f ? f->accessibleName().toStdString() : "(none)";
}

std::vector<std::string> tour(WindowWorld& w, int steps, Qt::Key key = Qt::Key_Tab)
{
    std::vector<std::string> names;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget*>(w.window.get()),
                        key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        names.push_back(focusedName());
    }
    return names;
}

TEST(KeyboardTour, TabVisitsTheFaceInRowsAndPassesOverWhatLeadsNowhere)
{
    WindowWorld w;
    w.window->EnterLocalState();
    activate(w);
    // The lid is open (never closed), the banner shows nothing: neither is a stop.
    const std::vector<std::string> expected = {"Velkari Web Site",
                                               "Stay on top",
                                               "Minimize",
                                               "Help",
                                               "Close",
                                               "Cover",
                                               "Display",
                                               "Time",
                                               "MyStation",
                                               "Artist",
                                               "Preset 1",
                                               "Preset 2",
                                               "Preset 3",
                                               "Preset 4",
                                               "Preset 5",
                                               "Volume",
                                               "Balance",
                                               "Stations",
                                               "Equalizer",
                                               "Playlist",
                                               "Open file",
                                               "Previous",
                                               "Stop",
                                               "Play",
                                               "Pause",
                                               "Next",
                                               "Menu"};
    w.window->control(MenuButton)->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(tour(w, static_cast<int>(expected.size())), expected);

    // Shift+Tab goes back the same way.
    EXPECT_EQ(tour(w, 3, Qt::Key_Backtab), (std::vector<std::string>{"Next", "Pause", "Play"}));

    // Listening, the transport buttons are the service's: no stops; the rate button is.
    w.listen();
    w.window->EnterConnectedState();
    w.window->control(ArtistButton)->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(tour(w, 3), (std::vector<std::string>{"Rate", "Preset 1", "Preset 2"}));
    w.window->control(PlaylistButton)->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(tour(w, 2), (std::vector<std::string>{"Open file", "Menu"}));
}

TEST(KeyboardTour, TheMarkRingsTheFocusedControlUntilTheMouseIsUsed)
{
    WindowWorld w;
    activate(w);
    // Focus that did not come from the keyboard shows no mark.
    w.window->control(PlayButton)->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(w.window->focusMark().isEmpty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "Pause");
    const QRect pause = w.rectOf(PauseButton);
    EXPECT_EQ(w.window->focusMark(), pause);
    const QImage shown = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const SkinFace& face = w.window->face();
    // The accent ring just outside the control, the dark ring outside that, on
    // every side; the control itself is untouched.
    const QPoint inner[] = {{pause.left() - 1, pause.center().y()},
                            {pause.right() + 1, pause.center().y()},
                            {pause.center().x(), pause.top() - 1},
                            {pause.center().x(), pause.bottom() + 1}};
    for (const QPoint& p : inner)
        EXPECT_EQ(shown.pixelColor(p), face.focusInnerColour()) << p.x() << "," << p.y();
    EXPECT_EQ(shown.pixelColor(pause.left() - 2, pause.top() + 3), face.focusOuterColour());
    EXPECT_EQ(shown.pixel(pause.center()), w.screen().pixel(pause.center()));
    EXPECT_NE(face.focusInnerColour(), face.focusOuterColour());

    // A click on the face puts the mark away; the pixels are the face's again.
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, QPoint(2, 60));
    EXPECT_TRUE(w.window->focusMark().isEmpty());
    const QImage after = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(after.pixel(pause.left() - 1, pause.center().y()),
              w.screen().pixel(pause.left() - 1, pause.center().y()));

    // High contrast rings it in the skin's lightest colour.
    w.window->face().setHighContrast(true);
    EXPECT_EQ(face.focusInnerColour(), face.lightest());
}

// On the real face, every stop of the tour wears the mark, in both contrasts; with
// VELKARI_TEST_SCREENSHOTS set each is kept as a picture for a person to look at.
TEST(KeyboardTour, EveryStopWearsTheMarkOnTheRealFace)
{
    const QImage skin = QImage(QStringLiteral(VELKARI_SOURCE_DIR "/resources/skin/skin.bmp"))
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(skin.isNull());
    const char* keep = std::getenv("VELKARI_TEST_SCREENSHOTS");
    for (bool high : {false, true}) {
        WindowWorld w{[](WindowWorld&) {}, skin};
        w.window->EnterLocalState();
        w.window->SetHighContrast(high);
        activate(w);
        w.window->control(MenuButton)->setFocus(Qt::OtherFocusReason);
        const SkinFace& face = w.window->face();
        std::set<std::string> seen;
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const std::string name = focusedName();
            if (!seen.insert(name).second)
                break;
            const QRect mark = w.window->focusMark();
            ASSERT_FALSE(mark.isEmpty()) << name;
            const QImage shown = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The face's own pixels around the control are the rings' now.
            EXPECT_EQ(shown.pixelColor(mark.left() - 1, mark.center().y()), face.focusInnerColour())
                << name;
            EXPECT_EQ(shown.pixelColor(mark.center().x(), mark.top() - 2), face.focusOuterColour())
                << name;
            if (keep)
                shown.save(QStringLiteral("%1/focus-%2-%3.png")
                               .arg(QString::fromLocal8Bit(keep), high ? "high" : "normal")
                               .arg(step, 2, 10, QLatin1Char('0')));
        }
        EXPECT_GE(seen.size(), 25u);
    }
}

struct PressCase
{
    const char* name;
    int id;
    Qt::Key key;
    const char* call;
};

TEST(KeyboardPress, SpaceAndEnterPressTheFocusedControl)
{
    const PressCase cases[] = {
        {"play with space", PlayButton, Qt::Key_Space, "Play"},
        {"stop with enter", StopButton, Qt::Key_Return, "Stop"},
        {"next with the keypad's enter", NextButton, Qt::Key_Enter, "NextEntry play"},
        {"a preset", Preset2Button, Qt::Key_Space, "OnPresetClicked 2"},
        {"the time readout", skin::TimeReadout, Qt::Key_Space, "DrawTimeReadout"},
        {"the logo", LogoLink, Qt::Key_Return, "OpenInBrowser http://home.test/"},
    };
    for (const PressCase& c : cases) {
        WindowWorld w;
        activate(w);
        w.window->control(c.id)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.window->control(c.id), c.key);
        EXPECT_EQ(w.ports.calls, std::vector<std::string>{c.call}) << c.name;
    }

    // A preset latches as a click latches it.
    WindowWorld w;
    activate(w);
    QTest::keyClick(w.window->control(Preset1Button), Qt::Key_Space);
    EXPECT_TRUE(w.window->presets().IsPresetLatched(1));
    // An inactive button does nothing, and the window's own keys act through a
    // focused control.
    w.ports.calls.clear();
    w.window->control(PlayButton)->Deactivate();
    QTest::keyClick(w.window->control(PlayButton), Qt::Key_Space);
    QTest::keyClick(w.window->control(StopButton), Qt::Key_S);
    const std::vector<std::string> stations = {"RunStationsWindow", "RefreshPresetButtons",
                                               "SyncPresetButtons"};
    EXPECT_EQ(w.ports.calls, stations);
}

TEST(KeyboardPress, TheMenuButtonDropsItsMenuFromTheKeyboard)
{
    WindowWorld w;
    activate(w);
    QPoint droppedAt;
    w.window->setMenuRunner([&](QMenu& menu, const QPoint& at) -> QAction* {
        droppedAt = at;
        return menu.actions().value(1); // Options
    });
    auto* button = static_cast<CSkinMenuButton*>(w.window->control(MenuButton));
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(droppedAt, button->dropPoint());
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"RunOptions"});
}

TEST(KeyboardSlider, ArrowsMoveTheKnobAPixelPagesATenthHomeAndEndToTheEnds)
{
    WindowWorld w;
    activate(w);
    CSkinSlider& volume = w.window->volumeSlider();
    int told = 0;
    volume.setPositionChanged([&] { ++told; });
    volume.position() = 10;
    struct Step
    {
        Qt::Key key;
        int position;
    };
    const int travel = volume.travel();
    ASSERT_GT(travel, 20);
    const Step steps[] = {
        {Qt::Key_Right, 11},
        {Qt::Key_Up, 12},
        {Qt::Key_Left, 11},
        {Qt::Key_Down, 10},
        {Qt::Key_PageUp, 10 + travel / 10},
        {Qt::Key_PageDown, 10},
        {Qt::Key_End, travel},
        {Qt::Key_Right, travel},
        {Qt::Key_Home, 0},
        {Qt::Key_Left, 0},
    };
    int moves = 0;
    int last = 10;
    for (const Step& s : steps) {
        QTest::keyClick(&volume, s.key);
        EXPECT_EQ(volume.position(), s.position) << QTest::toString(s.key);
        moves += s.position != last;
        last = s.position;
    }
    // Each move reached the mixer once; a key at an end moves nothing.
    EXPECT_EQ(told, moves);
    // The knob is drawn where the position says.
    EXPECT_TRUE(shows(w.screen(), volume.track().topLeft(), kVolumeKnob.toQRect()));
}

} // namespace
} // namespace velkari::test
