// The face's buttons through the mouse: what each state shows and what it sends.

#include "window_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using namespace velkari::skin;

// The first move after a button release goes astray in QTest's window delivery;
// moving twice puts the pointer where the case says.
void hover(QWidget* w, const QPoint& p)
{
    // The two positions differ by one pixel, so the second call is a real move and not a repeat of
    // the first.
    QTest::mouseMove(w, p + QPoint(1, 0));
    QTest::mouseMove(w, p);
}

struct ButtonCase
{
    // Becomes the suffix of the generated test's name, so gtest needs it to be unique and made
    // only of letters, digits and underscores.
    const char* name;
    int id;
    const char* command; // what a click sends
};

class ButtonStates : public ::testing::TestWithParam<ButtonCase>
{
};

// Hover, press, drag off and release, then a whole click.
TEST_P(ButtonStates, FollowThePointerAndClickOnlyWhenReleasedOver)
{
    WindowWorld w;
    const ButtonCase& c = GetParam();
    CSkinButton* b = w.window->button(c.id);
    // The lookup is dereferenced unchecked, so each id in the case list must have an entry in the
    // sprite table.
    const ButtonSprites& s = *findButtonSprites(c.id);
    // This is the button's corner on the face, for comparing the screen; the two points below are
    // relative to the button itself.
    const QPoint at = w.rectOf(c.id).topLeft();
    const QPoint inside(3, 3);
    // A negative x lies left of the button's own edge, while y stays the same as for the inside
    // point.
    const QPoint outside(-20, 3);

    EXPECT_TRUE(shows(w.screen(), at, s.normal.toQRect()));
    hover(b, inside);
    EXPECT_TRUE(shows(w.screen(), at, s.hover.toQRect())) << "hover";
    QTest::mousePress(b, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(shows(w.screen(), at, s.pressed.toQRect())) << "pressed";
    // Off the button the normal image returns although pressed() stays true: the press is
    // remembered, and the place of the release decides whether it becomes a click.
    hover(b, outside);
    EXPECT_TRUE(shows(w.screen(), at, s.normal.toQRect())) << "dragged off";
    EXPECT_TRUE(b->pressed());
    QTest::mouseRelease(b, Qt::LeftButton, {}, outside);
    EXPECT_TRUE(shows(w.screen(), at, s.normal.toQRect())) << "released off";
    EXPECT_TRUE(w.ports.calls.empty());

    hover(b, inside);
    QTest::mouseClick(b, Qt::LeftButton, {}, inside);
    // This has to be an ASSERT, because front() on an empty vector in the next check would be
    // undefined.
    ASSERT_FALSE(w.ports.calls.empty());
    // Only the first call is compared, so a command that makes further port calls still passes.
    EXPECT_EQ(w.ports.calls.front(), c.command);
}

// Commands are compared as recorded text: the name of the call, then its argument if it has one,
// as in "NextEntry play".
INSTANTIATE_TEST_SUITE_P(
    Face, ButtonStates,
    ::testing::Values(ButtonCase{"play", PlayButton, "Play"},
                      ButtonCase{"stop", StopButton, "Stop"},
                      ButtonCase{"pause", PauseButton, "Pause"},
                      ButtonCase{"next", NextButton, "NextEntry play"},
                      ButtonCase{"previous", PreviousButton, "PreviousEntry"},
                      ButtonCase{"stations", StationsButton, "RunStationsWindow"},
                      ButtonCase{"equalizer", EqualizerButton, "RunEqualizerWindow"},
                      ButtonCase{"playlist", PlaylistButton, "ShowPlaylistWindow"},
                      ButtonCase{"artist", ArtistButton, "ShowArtistInfo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresetButton, LatchesOnlyWhenReleasedOverIt)
{
    WindowWorld w;
    CSkinButton* preset = w.window->button(Preset2Button);
    // Sprites are counted from zero but presets from one: index 1 here belongs to Preset2Button,
    // which reports "OnPresetClicked 2" and answers to IsPresetLatched(2).
    const ButtonSprites s = presetSprites(1);
    const QPoint at = w.rectOf(Preset2Button).topLeft();

    hover(preset, {4, 4});
    QTest::mousePress(preset, Qt::LeftButton, {}, {4, 4});
    // The x of 60 has to stay beyond the preset button's right edge, or the release below would
    // count as a click and latch it.
    hover(preset, {60, 4});
    QTest::mouseRelease(preset, Qt::LeftButton, {}, {60, 4});
    EXPECT_FALSE(preset->isLatched());
    EXPECT_TRUE(w.ports.calls.empty());

    hover(preset, {4, 4});
    QTest::mouseClick(preset, Qt::LeftButton, {}, {4, 4});
    EXPECT_TRUE(preset->isLatched());
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"OnPresetClicked 2"});
    // Latched with no latched image of its own: the pressed image, even away from it.
    hover(preset, {60, 4});
    EXPECT_TRUE(shows(w.screen(), at, s.pressed.toQRect()));
    // A second click does not release it; only the station logic does.
    hover(preset, {4, 4});
    QTest::mouseClick(preset, Qt::LeftButton, {}, {4, 4});
    // The latch is read through presets() here and from the button after the reset, so the two
    // views have to agree.
    EXPECT_TRUE(w.window->presets().IsPresetLatched(2));
    w.window->presets().SetPresetLatched(2, false);
    EXPECT_FALSE(preset->isLatched());
}

TEST(PresetButton, RightClickOpensTheStationsWindow)
{
    WindowWorld w;
    QTest::mouseClick(w.window->button(Preset4Button), Qt::RightButton, {}, {4, 4});
    // Comparing whole vectors also fixes the order: the stations window runs first, then the
    // preset buttons are refreshed and synced. The outer parentheses keep the macro from splitting
    // its arguments at the commas.
    EXPECT_EQ(w.ports.calls, (std::vector<std::string>{"RunStationsWindow", "RefreshPresetButtons",
                                                       "SyncPresetButtons"}));
}

TEST(InactiveButton, ShowsNoHoverAndSendsNothing)
{
    WindowWorld w;
    w.window->EnterConnectedState();
    CSkinButton* play = w.window->button(PlayButton);
    const ButtonSprites& s = *findButtonSprites(PlayButton);
    const QPoint at = w.rectOf(PlayButton).topLeft();

    hover(play, {3, 3});
    QTest::mouseClick(play, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(play->hot(), 0);
    EXPECT_TRUE(w.ports.calls.empty());
    EXPECT_TRUE(shows(w.screen(), at, s.normal.toQRect()));

    w.window->EnterLocalState();
    // The pointer already rests at (3, 3); this goes to (5, 3) and then (4, 3), so both moves
    // change its position.
    hover(play, {4, 3});
    QTest::mouseClick(play, Qt::LeftButton, {}, {4, 3});
    // A single "Play" also shows that the click made while connected was dropped and not kept for
    // later.
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"Play"});
}

TEST(InactiveButton, GivesTheArrowBackWhenDeactivatedUnderThePointer)
{
    WindowWorld w;
    CSkinButton* play = w.window->button(PlayButton);
    const FaceCursors& cursors = w.window->cursors();
    // If both cursors were the same, the checks below would pass without proving anything, so the
    // test stops here.
    ASSERT_FALSE(cursors.hot == cursors.normal);
    hover(play, {3, 3});
    ASSERT_TRUE(play->cursor() == cursors.hot);
    // No mouse move follows, so the change of state itself must put the normal cursor back.
    w.window->EnterConnectedState();
    EXPECT_TRUE(play->cursor() == cursors.normal);
}

TEST(InactiveHotControl, TimeReadoutStillClicksWhileConnected)
{
    WindowWorld w;
    w.window->EnterConnectedState();
    CHotControl* time = w.window->control(skin::TimeReadout);
    hover(time, {3, 3});
    // The control takes no hover look while connected, yet the click below still switches the
    // setting and asks for a redraw, unlike the Play button in the same state.
    EXPECT_EQ(time->hot(), 0);
    QTest::mouseClick(time, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(w.settings.showRemainingTime, 1);
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"DrawTimeReadout"});
}

TEST(MenuButton, DropsItsMenuBelowTheDrawnButtonAndSendsTheChoice)
{
    WindowWorld w;
    auto* menu = static_cast<CSkinMenuButton*>(w.window->control(MenuButton));
    QPoint droppedAt;
    QMenu* dropped = nullptr;
    // The runner stands in for showing the menu and is called during the mouse press, so the
    // results can be checked right after it. It gets the menu and the global drop position, and
    // returns the chosen action or null.
    w.window->setMenuRunner([&](QMenu& m, const QPoint& p) {
        dropped = &m;
        droppedAt = p;
        QAction* chosen = w.window->menuAction(CmdOpenUrl);
        chosen->trigger(); // as the real menu does
        return chosen;
    });
    w.settings.lastUrl[0] = 0;
    setField(w.settings.lastUrl, "http://last.test/a.mp3");

    hover(menu, {2, 2});
    QTest::mousePress(menu, Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(dropped, &w.window->mainMenu());
    // The drop offset is the height of the drawn sprite, not that of the widget.
    EXPECT_EQ(droppedAt, menu->mapToGlobal(QPoint(0, kSmallButtonNormal.height())));
    // The action is both triggered and returned by the runner, yet the command must be recorded
    // only once.
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"EnterUrl http://last.test/a.mp3"});
    // Hover and press must both be cleared by the time the press returns; a press still remembered
    // would turn the release below into a click.
    EXPECT_EQ(menu->hot(), 0);
    EXPECT_FALSE(menu->pressed());
    QTest::mouseRelease(menu, Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(w.ports.calls.size(), 1u) << "the release after the menu is no click";
}

TEST(MenuButton, ChoosingARatingLeavesTheCheckMarksToTheOwner)
{
    WindowWorld w;
    w.window->EnterConnectedState();
    // Marks rating 5, whose item is 32790. The runner picks 32788, which sends 7, so for these two
    // items the id falls as the rating rises.
    w.window->CheckRatingMenu(5);
    w.window->setMenuRunner([&](QMenu& m, const QPoint&) {
        EXPECT_EQ(&m, &w.window->rateMenu());
        QAction* seven = w.window->menuAction(32788);
        seven->trigger();
        return seven;
    });
    QTest::mousePress(w.window->control(RateButton), Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"RateCurrentTrack 7"});
    // Qt flips the mark of a checkable action when it is triggered. The mark has to be put back,
    // so that 5 stays checked until CheckRatingMenu is called again.
    EXPECT_FALSE(w.window->menuAction(32788)->isChecked());
    EXPECT_TRUE(w.window->menuAction(32790)->isChecked());
}

TEST(MenuButton, MyStationItemNamesTheTrackWhileListening)
{
    WindowWorld w;
    QString text;
    // The text is read while the menu is open, so it must be set before the runner is called.
    // Returning null means the menu closed without a choice, which is why no call is recorded at
    // the end.
    w.window->setMenuRunner([&](QMenu&, const QPoint&) -> QAction* {
        text = w.window->menuAction(CmdAddToMyStation)->text();
        return nullptr;
    });
    CHotControl* mystation = w.window->control(MyStationButton);
    QTest::mousePress(mystation, Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(text, QStringLiteral("Add track to MyStation"));

    w.listen();
    w.connection.currentTrack = std::make_unique<TrackInfo>();
    w.connection.currentTrack->title = "Rock & Roll";
    QTest::mousePress(mystation, Qt::LeftButton, {}, {2, 2});
    // A single ampersand in an action's text marks a shortcut letter, so the one in the title is
    // doubled to be shown as itself.
    EXPECT_EQ(text, QStringLiteral("Add \"Rock && Roll\" to MyStation"));
    EXPECT_TRUE(w.ports.calls.empty());
}

TEST(MenuButton, MyStationItemAddsTheTrackItNamedEvenWhenANewOneStarted)
{
    WindowWorld w;
    w.listen();
    w.connection.currentTrack = std::make_unique<TrackInfo>();
    w.connection.currentTrack->title = "Named";
    w.window->setMenuRunner([&](QMenu&, const QPoint&) {
        // The next track arrives while the menu is open.
        w.connection.currentTrack->title = "Started meanwhile";
        QAction* add = w.window->menuAction(CmdAddToMyStation);
        add->trigger();
        return add;
    });
    QTest::mousePress(w.window->control(MyStationButton), Qt::LeftButton, {}, {2, 2});
    // The title changed inside the same TrackInfo object, so keeping a pointer to the track would
    // send "Started meanwhile". The title has to be copied when the menu opens.
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"AddCurrentTrackToMyStation Named"});
}

TEST(Link, OpensItsAddressEvenInactiveAndReportsWhenAsked)
{
    WindowWorld w;
    int reports = 0;
    auto* logo = static_cast<CSkinLink*>(w.window->control(LogoLink));
    QTest::mouseClick(logo, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"OpenInBrowser http://home.test/"});

    logo->Deactivate();
    QTest::mouseClick(logo, Qt::LeftButton, {}, {3, 3});
    // The count goes from one to two, so the inactive link still opened its address.
    EXPECT_EQ(w.ports.calls.size(), 2u);

    // The banner has no address yet but still reports the press.
    auto* banner = static_cast<CSkinLink*>(w.window->control(BannerLink));
    QObject::connect(banner, &CSkinLink::clickReported, [&] { ++reports; });
    QTest::mouseClick(banner, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(reports, 1);
    // The count stays at two: the banner's press was reported but opened nothing.
    EXPECT_EQ(w.ports.calls.size(), 2u);
}

TEST(StayOnTop, ButtonSettingAndWindowAgree)
{
    WindowWorld w;
    CSkinButton* b = w.window->button(StayOnTopButton);
    const QPoint at = w.rectOf(StayOnTopButton).topLeft();
    // Starting from off, three commands give on, off, on. Ending with on lets the picture check
    // after the loop look for the latched image.
    for (int expected : {1, 0, 1}) {
        w.window->OnCommand(StayOnTopButton);
        EXPECT_EQ(w.settings.alwaysOnTop, expected);
        EXPECT_EQ(b->isLatched(), expected == 1);
        EXPECT_EQ(w.window->staysOnTop(), expected == 1);
        // Qt's own window flag is read besides staysOnTop(), so the reported state cannot drift
        // from the real one unnoticed.
        EXPECT_EQ(w.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected == 1);
    }
    EXPECT_TRUE(shows(w.screen(), at, kStayOnTopLatched.toQRect()));
}

TEST(StayOnTop, StartsLatchedFromTheSetting)
{
    // The setting is handed to the constructor and not changed afterwards, because the window's
    // starting state is what is tested; no command is sent.
    WindowWorld w([](WindowWorld& world) { world.settings.alwaysOnTop = 1; });
    EXPECT_TRUE(w.window->button(StayOnTopButton)->isLatched());
    EXPECT_TRUE(w.window->staysOnTop());
    EXPECT_TRUE(
        shows(w.screen(), w.rectOf(StayOnTopButton).topLeft(), kStayOnTopLatched.toQRect()));
}

} // namespace
} // namespace velkari::test
