// The player window: the lid over time, the overlay rule of FlushRect, the keys,
// the sliders, the idle check, the notice and the command table.

#include "platform/loopwake.h"
#include "platform/readwake.h"
#include "ui/command_dialogs.h"
#include "ui/notice_dialog.h"
#include "window_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velkari::test {
namespace {

using namespace velkari::skin;

// Where the moving lid's picture starts on the window: the lid's corner shifted by the frame's row
// offset. shownLidFrame looks for frames 1 to 7 here, but for the bare face at the unshifted
// corner.
QPoint lidFramePlace(const WindowWorld& w)
{
    return w.rectOf(Lid).topLeft() + QPoint(0, kLidFrameDrawRowOffset);
}

// The frame the screen shows under the lid: 1-7, or 0 for the bare face.
int shownLidFrame(const WindowWorld& w)
{
    // Each frame comes from its own place on the skin, and skin pixels name their place, so
    // comparing corners is enough to tell the frames apart.
    for (int f = kLidFirstFrame; f <= kLidLastFrame; ++f)
        if (shows(w.screen(), lidFramePlace(w), lidFrame(f).toQRect()))
            return f;
    // The bare face is the skin copied onto its own position, hence the same point as source and
    // target. When neither a frame nor the face matches, the result is -1, which no test expects.
    const QRect lid = w.rectOf(Lid);
    return shows(w.screen(), lid.topLeft(), QRect(lid.topLeft(), kLidBaseFrame.toQRect().size()))
               ? 0
               : -1;
}

// The icon and the face's cursors come from the resources, read without guessing
// their format: every icon size is there, and both cursors carry their pictures.
TEST(PlayerWindowResources, TheIconHasEverySizeAndTheCursorsTheirPictures)
{
    WindowWorld w;
    const QList<QSize> sizes = w.window->windowIcon().availableSizes();
    for (int size : kIconSizes)
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    const FaceCursors& cursors = w.window->cursors();
    for (const QCursor* c : {&cursors.normal, &cursors.hot}) {
        EXPECT_FALSE(c->pixmap().isNull());
        // BitmapCursor means that the cursor was made from a picture and is not one of Qt's
        // standard shapes.
        EXPECT_EQ(c->shape(), Qt::BitmapCursor);
    }
}

TEST(Lid, OpensInEightyMillisecondStepsOnTheTimer)
{
    WindowWorld w;
    CLidControl& lid = w.window->lid();
    lid.CloseNow();
    EXPECT_TRUE(lid.covering());
    EXPECT_EQ(shownLidFrame(w), 1);
    EXPECT_TRUE(lid.atRest()) << "closed, it lets the timer rest";

    lid.Click();
    EXPECT_EQ(shownLidFrame(w), 2);
    // The 50 ms timer: a step on the first tick at least 80 ms after the last.
    const int expected[] = {2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0};
    // A step counts from the tick that made the last one, not from a fixed grid. After the click
    // the tick at 50 ms is too early and the one at 100 ms shows frame 3; at 150 ms only 50 ms
    // have passed again, and 200 ms shows frame 4. Each frame therefore lasts two ticks, and the
    // lid is gone at 600 ms.
    for (int frame : expected) {
        EXPECT_FALSE(lid.atRest()) << "moving, at frame " << lid.frame();
        w.clock.advanceMs(50);
        w.tick();
        EXPECT_EQ(shownLidFrame(w), frame) << "after frame " << lid.frame();
    }
    EXPECT_TRUE(lid.atRest()) << "open, it lets the timer rest";
    // The open lid counts as frame 8 but draws nothing, which is why shownLidFrame gave 0 for it
    // above.
    EXPECT_EQ(lid.frame(), 8);
    EXPECT_FALSE(lid.covering());
    EXPECT_FALSE(lid.isVisible()) << "an open lid lets clicks through to the buttons";

    // Not listening: it stays open.
    w.clock.advanceSeconds(60);
    w.tick();
    EXPECT_EQ(lid.frame(), 8);
}

TEST(Lid, ClicksOnlyOpenItWhenClosed)
{
    WindowWorld w;
    CLidControl& lid = w.window->lid();
    // Frame 0 is a lid that was never closed, and a click leaves it so. CloseNow goes to frame 1,
    // and only from there does a click start the opening at frame 2.
    lid.Click();
    EXPECT_EQ(lid.frame(), 0) << "no lid yet";
    lid.CloseNow();
    lid.Click();
    w.clock.advanceMs(80);
    // Ticking the lid directly steps it without running the rest of the window's tick. Exactly 80
    // ms is already enough for a step.
    lid.Tick();
    lid.Click();
    EXPECT_EQ(lid.frame(), 3) << "a click while moving does nothing";
    // The command comes from the lid widget itself while it covers.
    QTest::mouseClick(&lid, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(lid.frame(), 3);
}

TEST(Lid, CloseAnimatedTurnsAnOpeningLidBack)
{
    WindowWorld w;
    CLidControl& lid = w.window->lid();
    lid.CloseNow();
    lid.Click();
    // The click gives frame 2, and two steps of 80 ms bring it to 4, in the middle of the way.
    for (int i = 0; i < 2; ++i) {
        w.clock.advanceMs(80);
        lid.Tick();
    }
    ASSERT_EQ(lid.frame(), 4);
    lid.CloseAnimated();
    // The lid turns round where it is and does not jump to an end: 4 goes to 3, 2 and 1. The
    // second 1 checks that a further tick leaves the closed lid alone.
    for (int frame : {3, 2, 1, 1}) {
        w.clock.advanceMs(80);
        lid.Tick();
        EXPECT_EQ(shownLidFrame(w), frame);
    }
    EXPECT_TRUE(lid.covering());
}

TEST(Lid, CloseAnimatedOverOpenButtonsRunsFromFrameSeven)
{
    WindowWorld w;
    CLidControl& lid = w.window->lid();
    // Nothing covered the buttons before, so the closing has to begin at the far end. Frame 7 is
    // on the screen at once, without waiting for a tick, and six more steps reach the closed frame
    // 1.
    lid.CloseAnimated();
    EXPECT_TRUE(lid.covering());
    EXPECT_EQ(shownLidFrame(w), 7);
    for (int frame : {6, 5, 4, 3, 2, 1}) {
        w.clock.advanceMs(80);
        lid.Tick();
        EXPECT_EQ(shownLidFrame(w), frame);
    }
}

TEST(Lid, ClosesByItselfEightSecondsAfterOpeningWhileListening)
{
    WindowWorld w;
    w.listen();
    CLidControl& lid = w.window->lid();
    lid.CloseNow();
    lid.Click();
    // The close is pending from the click on, although its eight seconds are counted only once the
    // lid is fully open.
    EXPECT_TRUE(lid.autoClosePending());
    // Frame 2 to frame 8 takes six steps, 480 ms in all.
    while (lid.frame() != 8) {
        w.clock.advanceMs(80);
        lid.Tick();
    }
    // If the eight seconds ran from the click, 480 + 7999 ms would already be over them and the
    // lid would be closing. It must still be open here, and one millisecond more starts the
    // closing with frame 7.
    w.clock.advanceMs(7999);
    lid.Tick();
    EXPECT_EQ(lid.frame(), 8);
    EXPECT_FALSE(lid.atRest()) << "open with its close to come";
    w.clock.advanceMs(1);
    lid.Tick();
    EXPECT_EQ(lid.frame(), 7);
    EXPECT_TRUE(lid.covering());
    EXPECT_FALSE(lid.autoClosePending());
}

TEST(Lid, LeavingTheServiceDropsThePendingClose)
{
    WindowWorld w;
    w.listen();
    CLidControl& lid = w.window->lid();
    lid.CloseNow();
    lid.Click();
    w.window->EnterLocalState();
    // 150 steps of 80 ms are 12 seconds, well beyond the opening time plus the eight seconds. The
    // test does not touch playerMode after listen(), so it is the pending close that
    // EnterLocalState has to drop.
    for (int i = 0; i < 150; ++i) {
        w.clock.advanceMs(80);
        lid.Tick();
    }
    EXPECT_EQ(lid.frame(), 8);
    EXPECT_FALSE(lid.covering());
}

TEST(Lid, OpenAfterAFileStartsUncoversAtOnceOrAnimates)
{
    WindowWorld w;
    CLidControl& lid = w.window->lid();
    lid.CloseNow();
    // On a closed lid Open starts the same animation as a click. Outside the service no closing is
    // left pending behind it.
    lid.Open();
    EXPECT_EQ(lid.frame(), 2);
    EXPECT_TRUE(lid.opening());
    EXPECT_FALSE(lid.autoClosePending());

    WindowWorld fresh;
    // On a lid that was never closed there is nothing to animate, so the frame stays 0 and the
    // buttons stay uncovered.
    fresh.window->lid().Open();
    EXPECT_FALSE(fresh.window->lid().covering());
    EXPECT_EQ(fresh.window->lid().frame(), 0);
}

// Paints a rectangle of the back buffer white and flushes it without force.
void scribble(WindowWorld& w, const QRect& r)
{
    // The painter is a temporary and ends with this statement, so the drawing is complete before
    // the flush compares and copies it. No pixel of the synthetic skin is white, which makes white
    // a sure sign of the scribble.
    QPainter(&w.window->face().backBuffer()).fillRect(r, Qt::white);
    w.window->face().FlushRect(r, false);
}

// One case of a flush near an overlay. The offset counts from the overlay's corner and not from
// the window's, so the same rows serve both the lid and the liner pane.
struct FlushCase
{
    const char* name;
    QPoint offset; // from the overlay's top left
    QSize size;
    bool reachesScreen;
};

class FlushUnderOverlay : public ::testing::TestWithParam<FlushCase>
{
};

TEST_P(FlushUnderOverlay, SkipsRectanglesThatMeetTheLidBeyondItsRim)
{
    WindowWorld w;
    w.window->lid().CloseNow();
    const FlushCase& c = GetParam();
    const QRect r(w.rectOf(Lid).topLeft() + c.offset, c.size);
    scribble(w, r);
    // The pixel looked at is the rectangle's own top left. In the case that reaches in from
    // outside it lies left of the lid, so the check also proves that such a flush is dropped whole
    // and not clipped to the part outside.
    EXPECT_EQ(w.screen().pixel(r.topLeft()) == qRgb(255, 255, 255), c.reachesScreen);
    if (!c.reachesScreen) {
        // A flush that was held back must also leave the lid's own picture complete.
        EXPECT_EQ(shownLidFrame(w), 1);
    }
}

TEST_P(FlushUnderOverlay, SkipsRectanglesThatMeetThePaneWhileAPaneEventRuns)
{
    WindowWorld w;
    w.listen();
    // The pane itself is never opened here: a running event that uses the pane, together with
    // listening, is enough to guard its rectangle.
    w.connection.runningEvent = std::make_unique<PaneEvent>(1);
    const FlushCase& c = GetParam();
    const QRect r(w.rectOf(skin::LinerPane).topLeft() + c.offset, c.size);
    scribble(w, r);
    EXPECT_EQ(w.screen().pixel(r.topLeft()) == qRgb(255, 255, 255), c.reachesScreen);
}

// The left rim is two pixels wide. Starting at -4 with width 7 covers columns -4 to 2, and column
// 2 is past the rim, so the flush is held back. The rectangle at 0 with width 2 touches only
// columns 0 and 1 and goes through, as does the one from -6 to -1, which never meets the overlay.
INSTANTIATE_TEST_SUITE_P(Rim, FlushUnderOverlay,
                         ::testing::Values(FlushCase{"inside", {10, 10}, {5, 5}, false},
                                           FlushCase{
                                               "reaching_in_three_pixels", {-4, 5}, {7, 3}, false},
                                           FlushCase{"within_the_rim", {0, 0}, {2, 2}, true},
                                           FlushCase{"left_of_it", {-6, 5}, {6, 3}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlushRect, PaneRuleNeedsAPaneEventWhileListening)
{
    struct Case
    {
        bool listening;
        int usesPane;
        bool reachesScreen;
    };
    // Both conditions are needed together. An event that does not use the pane, or a pane event
    // while not listening, lets the flush through; only the last row holds it back.
    for (const Case& c : {Case{true, 0, true}, Case{false, 1, true}, Case{true, 1, false}}) {
        WindowWorld w;
        if (c.listening)
            w.listen();
        w.connection.runningEvent = std::make_unique<PaneEvent>(c.usesPane);
        const QRect r(w.rectOf(skin::LinerPane).topLeft() + QPoint(20, 20), QSize(4, 4));
        scribble(w, r);
        EXPECT_EQ(w.screen().pixel(r.topLeft()) == qRgb(255, 255, 255), c.reachesScreen)
            << c.listening << c.usesPane;
    }
}

TEST(FlushRect, ForcedFlushesAndUnchangedPixelsAskForNoRepaintButForcedOnesShow)
{
    WindowWorld w;
    w.window->lid().CloseNow();
    const QRect r(w.rectOf(Lid).topLeft() + QPoint(10, 10), QSize(5, 5));
    QPainter(&w.window->face().backBuffer()).fillRect(r, Qt::white);
    // The rectangle lies well inside the closed lid, where an unforced flush would be skipped.
    // Force overrides the overlay rule.
    w.window->face().FlushRect(r, true);
    EXPECT_EQ(w.screen().pixel(r.topLeft()), qRgb(255, 255, 255));

    int repaints = 0;
    w.window->face().setUpdateSink([&](const QRect&) { ++repaints; });
    // Force overrides only the overlay rule. The white pixels are already on the screen from the
    // flush above, so this one has nothing to report to the sink.
    w.window->face().FlushRect(r, true);
    EXPECT_EQ(repaints, 0) << "nothing changed on screen";
    // Puts the skin back into the back buffer, so the next flush finds different pixels and asks
    // for exactly one repaint.
    w.window->face().RestoreFromSkin(r);
    w.window->face().FlushRect(r, true);
    EXPECT_EQ(repaints, 1);
}

// The pane's picture: fetched into the pane's own target on a worker thread, and
// only taken into the shown picture on the window's tick, which raises the ready
// flag the pane events wait for.
TEST(LinerPane, AFetchedPictureBecomesThePanesOnTheNextTick)
{
    WindowWorld w;
    CLinerPane& pane = w.window->linerPane();
    std::vector<ImageFetchRequest> fetches;
    // Keeps the request instead of fetching, so the test can play the worker's part by hand and
    // decide when the picture arrives.
    pane.setPictureFetch([&](ImageFetchRequest r) { fetches.push_back(std::move(r)); });

    pane.FetchPanePicture("http://img.test/pane.jpg");
    EXPECT_EQ(pane.PanePictureUrl(), "http://img.test/pane.jpg");
    ASSERT_EQ(fetches.size(), 1u);
    const ImageFetchRequest& r = fetches[0];
    EXPECT_EQ(r.url, "http://img.test/pane.jpg");
    ASSERT_NE(r.target, nullptr);
    ASSERT_NE(r.doneFlag, nullptr);
    EXPECT_TRUE(r.lowPriority);

    // A tick before the picture is there must not raise the ready flag.
    w.tick();
    EXPECT_EQ(pane.pictureReady().load(), 0) << "nothing has arrived";
    QImage picture(r.target->size(), QImage::Format_RGB32);
    picture.fill(Qt::green);
    r.target->drawPicture(picture); // as the worker does, then its flag
    // The flag comes after the drawing. The other way round, a tick could take the target while
    // the picture is not in it yet.
    r.doneFlag->store(1);
    EXPECT_EQ(pane.pictureReady().load(), 0) << "the worker never touches the pane";
    // The tick sees the done flag, takes the target's picture over and only then raises
    // pictureReady. That keeps the shown picture and its flag on the window's side.
    w.tick();
    EXPECT_EQ(pane.pictureReady().load(), 1);
    EXPECT_EQ(pane.picture().pixel(5, 5), qRgb(0, 255, 0));

    pane.pictureReady() = 0;
    // With an unchanged address there is no new fetch to wait for, so the flag has to rise without
    // a tick.
    pane.MarkPanePictureReady(); // the same address again: shown at once
    EXPECT_EQ(pane.pictureReady().load(), 1);
}

TEST(LinerPane, DrawsOverTheDisplayAndClosingShowsThePanelAgain)
{
    WindowWorld w;
    w.listen();
    w.connection.runningEvent = std::make_unique<PaneEvent>(1);
    CLinerPane& pane = w.window->linerPane();
    // Fills the picture directly and sets the flag by hand further down, so this test needs no
    // fetch and no tick.
    pane.picture().fill(Qt::red);
    pane.OpenPane();
    // Opening alone shows nothing. Until the flag is set the present call does nothing, and the
    // display beneath stays visible.
    pane.PresentPictureWhenReady();
    EXPECT_FALSE(pane.showing()) << "no picture yet";
    pane.pictureReady() = 1;
    pane.PresentPictureWhenReady();
    const QPoint at = w.rectOf(skin::LinerPane).topLeft() + QPoint(30, 30);
    EXPECT_EQ(w.screen().pixel(at), qRgb(255, 0, 0));

    // The display drawing beneath stays off the screen while the pane shows.
    scribble(w, QRect(at, QSize(3, 3)));
    EXPECT_EQ(w.screen().pixel(at), qRgb(255, 0, 0));

    w.connection.runningEvent.reset();
    pane.ClosePane();
    // The white is the scribble from above. It was kept in the back buffer while the pane held it
    // off the screen, and closing brings it out without drawing it again.
    EXPECT_EQ(w.screen().pixel(at), qRgb(255, 255, 255));
    EXPECT_FALSE(pane.isVisible());
    // The pane has been shown once, so it may come back from the picture it still has, even though
    // the event that opened it is gone.
    pane.ShowAgainIfShownOnce();
    EXPECT_TRUE(pane.showing());
}

TEST(Keys, TableOfThePreFilter)
{
    struct Case
    {
        int key;
        bool control;
        KeyDecision decision;
    };
    // The flag and the command of a decision are separate. Plain C, D and Q give true with no
    // command, while X and Escape give false. L and O work with or without Control; C, D and Q
    // need it, and Right loses its seek with it.
    const Case cases[] = {
        {Qt::Key_C, true, {true, KeyCommand::Connect}},
        {Qt::Key_C, false, {true, KeyCommand::None}},
        {Qt::Key_D, true, {true, KeyCommand::Disconnect}},
        {Qt::Key_D, false, {true, KeyCommand::None}},
        {Qt::Key_L, false, {true, KeyCommand::OpenUrl}},
        {Qt::Key_L, true, {true, KeyCommand::OpenUrl}},
        {Qt::Key_O, false, {true, KeyCommand::OpenFile}},
        {Qt::Key_O, true, {true, KeyCommand::OpenFile}},
        {Qt::Key_Q, true, {true, KeyCommand::Exit}},
        {Qt::Key_Q, false, {true, KeyCommand::None}},
        {Qt::Key_S, false, {true, KeyCommand::Stations}},
        {Qt::Key_Left, false, {true, KeyCommand::SeekBack}},
        {Qt::Key_Right, false, {true, KeyCommand::SeekForward}},
        {Qt::Key_Right, true, {true, KeyCommand::None}},
        {Qt::Key_X, true, {false, KeyCommand::None}},
        {Qt::Key_Escape, false, {false, KeyCommand::None}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterKey(c.key, c.control), c.decision)
            << QKeySequence(c.key).toString().toStdString() << " control " << c.control;
}

TEST(Keys, ReachTheCommandsThroughTheWindow)
{
    WindowWorld w;
    w.ports.enteredUrl = "http://typed.test/";
    // Six keys are pressed, but plain C and plain Q leave no call. O records only the question for
    // a file, since none is chosen, and S refreshes and syncs the presets after the stations
    // window returns.
    QTest::keyClick(w.window.get(), Qt::Key_L);
    QTest::keyClick(w.window.get(), Qt::Key_O);
    QTest::keyClick(w.window.get(), Qt::Key_S);
    QTest::keyClick(w.window.get(), Qt::Key_C);
    QTest::keyClick(w.window.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w.window.get(), Qt::Key_Q);
    EXPECT_EQ(w.ports.calls,
              (std::vector<std::string>{"EnterUrl ", "PlayUserUrl http://typed.test/",
                                        "ChooseMpegFile", "RunStationsWindow",
                                        "RefreshPresetButtons", "SyncPresetButtons", "Connect"}));
    EXPECT_TRUE(w.window->isVisible());
}

// Connecting (up to minutes with its pauses), waiting to try again and listening:
// Control+C and Control+D do what the Connect and Disconnect items do in each.
TEST(Keys, ControlCAndControlDFollowTheMenuItemsAsTheConnectionGoes)
{
    WindowWorld w;
    const auto press = [&](int key) {
        // Cleared before each press, so the result holds the calls of that one key.
        w.ports.calls.clear();
        QTest::keyClick(w.window.get(), key, Qt::ControlModifier);
        return w.ports.calls;
    };
    using Calls = std::vector<std::string>;
    w.connection.playerMode = PlayerMode::ServiceConnecting;
    // The connected look is already on while the mode is still connecting. It enables Disconnect
    // and greys Connect, and the keys have to follow that rather than the mode.
    w.window->EnterConnectedState(); // what connecting starts with
    EXPECT_EQ(press(Qt::Key_D), Calls{"Disconnect"}) << "connecting";
    EXPECT_EQ(press(Qt::Key_C), Calls{}) << "the Connect item is greyed while connecting";
    // The only state in which both items are enabled, so both keys act.
    w.window->EnterRetryWaitState();
    EXPECT_EQ(press(Qt::Key_C), Calls{"Connect"}) << "waiting to try again";
    EXPECT_EQ(press(Qt::Key_D), Calls{"Disconnect"}) << "waiting to try again";
    w.connection.playerMode = PlayerMode::Idle;
    w.window->EnterLocalState();
    EXPECT_EQ(press(Qt::Key_D), Calls{});
    EXPECT_EQ(press(Qt::Key_C), Calls{"Connect"});
}

TEST(Closing, CloseExitControlQAndTheWindowManagerEndTheWindow)
{
    WindowWorld w;
    // Return, Enter, Escape and reject() would close an ordinary QDialog. Here the window stays
    // up, and with no call recorded the playlist question is not asked either.
    QTest::keyClick(w.window.get(), Qt::Key_Return);
    QTest::keyClick(w.window.get(), Qt::Key_Enter);
    QTest::keyClick(w.window.get(), Qt::Key_Escape);
    w.window->reject();
    EXPECT_TRUE(w.window->isVisible());
    EXPECT_TRUE(w.ports.calls.empty());

    struct Way
    {
        const char* name;
        std::function<void(playerdialog&)> act;
    };
    const Way ways[] = {
        {"control q", [](playerdialog& d) { QTest::keyClick(&d, Qt::Key_Q, Qt::ControlModifier); }},
        {"exit item", [](playerdialog& d) { d.OnCommand(CmdExit); }},
        {"close button",
         [](playerdialog& d) {
             QTest::mouseClick(d.control(CloseButton), Qt::LeftButton, {}, {3, 3});
         }},
        {"window manager", [](playerdialog& d) { d.close(); }},
    };
    // Each way gets its own world, because a window that has ended cannot show that the next way
    // ends it too.
    for (const Way& way : ways) {
        WindowWorld world;
        way.act(*world.window);
        EXPECT_FALSE(world.window->isVisible()) << way.name;
        EXPECT_EQ(world.window->result(), QDialog::Accepted) << way.name;
        // Exactly one entry: the question about the playlist comes once, however the window is
        // closed.
        EXPECT_EQ(world.ports.calls, std::vector<std::string>{"PlaylistSavePrompt"}) << way.name;
    }

    // However the loop ends, the timer stops with it.
    WindowWorld ended;
    int ticks = 0;
    // The idle check reads the cursor on a tick, so the reader doubles as a counter of ticks.
    ended.window->setCursorReader([&]() -> std::optional<QPoint> {
        ++ticks;
        return QPoint();
    });
    ended.window->done(0);
    // A minute on the clock makes sure that a tick, if one still ran, would find work due.
    ended.clock.advanceSeconds(60);
    ended.tick();
    EXPECT_EQ(ticks, 0);
}

// A signal arrives while a message box and a menu are open over the running
// window: nobody answers them, everything closes and the window ends.
TEST(Closing, AQuitFromOutsideCancelsWhatIsOpenAndEndsWithoutQuestions)
{
    WindowWorld w;
    std::vector<std::string> steps;
    // The timers nest three loops: the window's exec runs this one, the box's exec runs the next,
    // and the menu's exec runs the quit. All three must unwind from the single call.
    QTimer::singleShot(0, w.window.get(), [&] {
        QDialog box(w.window.get());
        QTimer::singleShot(0, &box, [&] {
            QMenu menu(&box);
            menu.addAction(QStringLiteral("item"));
            QTimer::singleShot(0, &menu, [&] { w.window->QuitFromOutside(); });
            // The menu returns null when it closes without a choice. This line finishes before the
            // box's exec returns, so the order of the steps shows that the innermost loop ended
            // first.
            steps.push_back(menu.exec(QPoint(10, 10)) == nullptr ? "menu closed" : "menu chose");
        });
        steps.push_back(box.exec() == QDialog::Rejected ? "box cancelled" : "box accepted");
    });
    // Whatever happens, nothing here waits for ever.
    QTimer::singleShot(20000, w.window.get(), [&] {
        // Without this, a quit that fails to close something would hang the run. The extra step
        // makes the comparison below fail instead.
        steps.push_back("gave up");
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top))
                d->done(QDialog::Rejected);
    });
    EXPECT_EQ(w.window->exec(), QDialog::Accepted);
    EXPECT_EQ(steps, (std::vector<std::string>{"menu closed", "box cancelled"}));
    // QuitFromOutside goes through another port call than the ordinary ways of closing, which ask
    // with PlaylistSavePrompt.
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"PlaylistKeepUnasked"})
        << "the playlist is kept, nobody is asked";

    // Before the window runs (a signal during the first-start form): it never does.
    WindowWorld early;
    // The quit comes before there is a loop to end, so the window has to remember it until
    // RunModal.
    early.window->QuitFromOutside();
    bool looped = false;
    // Fires only if a loop runs. It then also ends that loop, so a wrong start fails the test and
    // does not block it.
    QTimer::singleShot(0, early.window.get(), [&] {
        looped = true;
        early.window->done(QDialog::Rejected);
    });
    EXPECT_EQ(early.window->RunModal(), QDialog::Accepted);
    EXPECT_FALSE(looped);
}

TEST(Slider, ValueAndSetValueFollowTheDesignedArithmetic)
{
    WindowWorld w;
    CSkinSlider& s = w.window->volumeSlider();
    EXPECT_EQ(s.track(), w.rectOf(VolumeSlider));
    // The travel is the way of the knob's left edge, so the knob's own width is taken off the
    // track.
    EXPECT_EQ(s.travel(), s.track().width() - kVolumeKnob.width());
    // The accessors return references, so the test sets range and position directly, without going
    // through SetValue.
    s.rangeMinimum() = 0;
    s.rangeMaximum() = 65535;
    struct Case
    {
        int position;
        int value;
    };
    const int travel = s.travel();
    // The slider runs backwards: position 0 is the maximum and the full travel is the minimum. The
    // middle row keeps the integer division in its order; with a travel of 60, for example, 30 *
    // 65535 / 60 is 32767 and the value 32768.
    for (const Case& c :
         {Case{0, 65535}, Case{travel, 0}, Case{travel / 2, 65535 - travel / 2 * 65535 / travel}}) {
        s.position() = c.position;
        EXPECT_EQ(s.Value(), c.value) << c.position;
    }
    s.SetValue(65535);
    // SetValue adds one to the position it computes, so the maximum lands on 1 and not on the 0
    // that Value reads as the maximum.
    EXPECT_EQ(s.position(), 1);
    s.SetValue(0);
    EXPECT_EQ(s.position(), travel) << "the +1 lands past the end and is clamped";
}

TEST(Slider, DegenerateTravelOrRangeNeverDividesByZero)
{
    WindowWorld w;
    CSkinSlider& s = w.window->volumeSlider();
    s.rangeMinimum() = 0;
    s.rangeMaximum() = 100;
    // A travel of 0 leaves nothing to divide by. Value then gives the maximum, whatever the
    // position is.
    s.travel() = 0;
    s.position() = 5;
    EXPECT_EQ(s.Value(), 100);
    s.travel() = 20;
    // Minimum and maximum are now equal, so a value has no place on the track. SetValue must leave
    // the knob at 7.
    s.rangeMinimum() = 100;
    s.position() = 7;
    s.SetValue(50);
    EXPECT_EQ(s.position(), 7);
}

TEST(Slider, KnobIsClampedAndDrawnOnTheTrack)
{
    WindowWorld w;
    CSkinSlider& s = w.window->balanceSlider();
    s.rangeMinimum() = 0;
    s.rangeMaximum() = 100;
    const QRect track = w.rectOf(BalanceSlider);
    // Values outside the range are clamped: below the minimum goes to the full travel, above the
    // maximum to position 0, since the slider runs backwards.
    s.SetValue(-500);
    EXPECT_EQ(s.position(), s.travel());
    EXPECT_TRUE(shows(w.screen(), track.topLeft() + QPoint(s.travel(), 0), kBalanceKnob.toQRect()));
    s.SetValue(1000);
    EXPECT_EQ(s.position(), 0);
    EXPECT_TRUE(shows(w.screen(), track.topLeft(), kBalanceKnob.toQRect()));
    // The face beneath the old place is back.
    const QPoint old = track.topLeft() + QPoint(track.width() - 1, 0);
    // Looks at the track's last column. Moving the knob has to restore the skin beneath its old
    // place, or a trail of knobs would stay on the face.
    EXPECT_EQ(w.screen().pixel(old), skinPixel(old.x(), old.y()));
}

TEST(Slider, DragPastTheEndStopsAtTheLastPointInside)
{
    WindowWorld w;
    CSkinSlider& s = w.window->volumeSlider();
    int changes = 0;
    s.setPositionChanged([&] { ++changes; });
    const int half = kVolumeKnob.width() / 2;
    QTest::mousePress(&s, Qt::LeftButton, {}, {20, 3});
    EXPECT_EQ(s.position(), 20 - half) << "a click centres the knob on the pointer";
    QTest::mouseMove(&s, {s.width() - 2, 3});
    // Beyond the widget's edge the pointer is ignored, so the knob stays where the last point
    // inside put it.
    QTest::mouseMove(&s, {s.width() + 30, 3});
    QTest::mouseRelease(&s, Qt::LeftButton, {}, {s.width() + 30, 3});
    // That last point is two pixels from the right edge. Centring the knob on it may still exceed
    // the travel, hence the smaller of the two.
    EXPECT_EQ(s.position(), std::min(s.width() - 2 - half, s.travel()));
    // Two positions were taken, at the press and at the move inside. The move and the release
    // outside report nothing.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(s.dragging());
}

TEST(IdleCheck, AsksAfterTwoHoursWithoutMouseMovementWhileListening)
{
    WindowWorld w;
    w.listen();
    w.tick(); // starts the idle clock
    // The limit has to be passed, not just reached: 7200 seconds bring no notice, 7201 do.
    w.clock.advanceSeconds(kIdleSeconds);
    w.tick();
    EXPECT_TRUE(w.prompts.notices.empty()) << "exactly two hours is not yet more";
    w.clock.advanceSeconds(1);
    w.tick();
    EXPECT_EQ(w.prompts.notices, std::vector<std::string>{kIdleNoticeText});
    // No answer was queued, so the notice counts as unanswered and the window disconnects. The
    // port only records the call; playerMode stays at listening, and the second half of the test
    // relies on that.
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"Disconnect"}) << "left unanswered";

    // Answered: the connection stays, and the next two hours start now.
    w.prompts.noticeAnswers.push_back(NoticeResult::Ok);
    w.clock.advanceSeconds(kIdleSeconds + 1);
    w.tick();
    // The second notice came, but the call count is still one: with Ok there is no further
    // Disconnect.
    EXPECT_EQ(w.prompts.notices.size(), 2u);
    EXPECT_EQ(w.ports.calls.size(), 1u);
}

TEST(IdleCheck, MouseMovementRestartsTheTwoHours)
{
    WindowWorld w;
    w.listen();
    w.tick();
    w.clock.advanceSeconds(7000);
    // At 7000 seconds the pointer moves by a single pixel. The tick at 7300 is past two hours from
    // the start but only 300 seconds from the move, so nothing is asked.
    w.cursor += QPoint(1, 0);
    w.tick();
    w.clock.advanceSeconds(300);
    w.tick();
    EXPECT_TRUE(w.prompts.notices.empty());

    // Not listening: never.
    WindowWorld local;
    local.tick();
    // Six hours without movement, but outside the service the idle check has nothing to guard.
    local.clock.advanceSeconds(3 * kIdleSeconds);
    local.tick();
    EXPECT_TRUE(local.prompts.notices.empty());
}

TEST(IdleCheck, AMoveJustBeforeTheDeadlineStillCounts)
{
    WindowWorld w;
    w.listen();
    w.tick();
    w.clock.advanceSeconds(kIdleSeconds - 1);
    w.tick(); // reads the pointer: unmoved
    // The pointer moves after the read at 7199 seconds, and the next tick is at 7201. The check
    // must read the pointer once more before it asks; going by the last reading alone, it would
    // bring up the notice for someone who has just moved the mouse.
    w.cursor += QPoint(0, 1);
    w.clock.advanceSeconds(2); // past the deadline before the next regular read
    w.tick();
    EXPECT_TRUE(w.prompts.notices.empty());
}

TEST(IdleCheck, AnUnreadableCursorChangesNothing)
{
    WindowWorld w;
    w.listen();
    // No reading is neither movement nor stillness. Even ten seconds past the limit it must not
    // lead to the notice.
    w.window->setCursorReader([] { return std::optional<QPoint>(); });
    w.tick();
    w.clock.advanceSeconds(kIdleSeconds + 10);
    w.tick();
    EXPECT_TRUE(w.prompts.notices.empty());
}

TEST(Notice, CancelsItselfFifteenClockSecondsAfterOpening)
{
    FakeClock clock;
    CNoticeDialog notice("Hello", clock);
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("Yo"));
    EXPECT_EQ(notice.text(), QStringLiteral("Hello"));
    notice.show();
    // Reaching the limit exactly leaves the notice open; the next second closes it. The dialog
    // goes by the clock it was given and acts only in Tick, so the test needs no real waiting.
    clock.advanceSeconds(CNoticeDialog::kGiveUpAfter);
    notice.Tick();
    EXPECT_TRUE(notice.isVisible());
    clock.advanceSeconds(1);
    notice.Tick();
    EXPECT_FALSE(notice.isVisible());
    // Giving up counts as a rejection, which is how a caller can tell it from an accepted notice.
    EXPECT_EQ(notice.result(), QDialog::Rejected);
}

TEST(UrlDialog, StartsWithTheLastAddressAndReturnsTheText)
{
    CUrlDialog dialog("http://last.test/song.mp3", "http://site.test", nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter URL"));
    EXPECT_EQ(dialog.edit().text(), QStringLiteral("http://last.test/song.mp3"));
    dialog.edit().setText(QStringLiteral("tcp://stream.test:8000"));
    // The result follows the edit field as it is now, not the address the dialog started with.
    EXPECT_EQ(dialog.url(), "tcp://stream.test:8000");
}

TEST(AboutDialog, NamesTheVersionAndTheDecoderLibrary)
{
    CAboutDialog dialog(nullptr);
    QStringList texts;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Player Version 0.8")));
    // The library's name is searched for inside the labels, so its text may say more, but only one
    // label may contain it.
    EXPECT_TRUE(texts.filter(QStringLiteral("libmpg123")).size() == 1);
}

TEST(Commands, TableSendsEachCommandToItsOwner)
{
    struct Case
    {
        int id;
        bool listening;
        std::vector<std::string> calls;
    };
    // Rate ids rise as the rating falls: 32790 rates 5 here. While listening the service decides
    // what plays, so Next and Previous call nothing; outside it Next moves to the next entry and
    // plays it. The rate button itself reaches no port.
    const Case cases[] = {
        {CmdRate10, true, {"RateCurrentTrack 10"}},
        {CmdRate0, true, {"RateCurrentTrack 0"}},
        {32790, true, {"RateCurrentTrack 5"}},
        {CmdReviewArtist, true, {"ReviewArtist"}},
        {CmdReadReviews, true, {"ReadReviews"}},
        {CmdAddToMyStation, true, {"AddCurrentTrackToMyStation"}},
        {CmdEditMyStation, false, {"EditMyStation"}},
        {CmdBroadcastMyStation, false, {"BroadcastMyStation"}},
        {NextButton, true, {}},
        {PreviousButton, true, {}},
        {NextButton, false, {"NextEntry play"}},
        {Preset1Button, false, {"OnPresetClicked 1"}},
        {Preset5Button, false, {"OnPresetClicked 5"}},
        {CoverArea, false, {"BuyCd"}},
        {CmdConnect, false, {"Connect"}},
        {CmdDisconnect, true, {"Disconnect"}},
        {HelpButton, false, {"OpenInBrowser http://home.test/download/help.html"}},
        {CmdAbout, false, {"RunAbout"}},
        {CmdSystemAbout, false, {"RunAbout"}},
        {CmdOptions, false, {"RunOptions"}},
        {RateButton, true, {}},
    };
    for (const Case& c : cases) {
        // A new world for each row keeps one command's calls and state out of the next.
        WindowWorld w;
        if (c.listening)
            w.listen();
        w.window->OnCommand(c.id);
        EXPECT_EQ(w.ports.calls, c.calls) << c.id;
    }
}

TEST(SystemMenu, ARightPressOnTheFaceOffersAboutPlayer)
{
    WindowWorld w;
    // A spot of the face that no control covers.
    QTest::mousePress(w.window.get(), Qt::RightButton, {}, {200, 5});
    // The press returns with the menu still open, so it does not run a loop of its own that would
    // block the test.
    EXPECT_TRUE(w.window->systemMenu().isVisible());
    QAction* about = w.window->menuAction(CmdSystemAbout);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("&About player..."));
    w.window->systemMenu().hide();
    // The item is triggered directly; it has to end in the same RunAbout as the ordinary About
    // command.
    about->trigger();
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"RunAbout"});
}

TEST(Commands, OpenFilePlaysTheChoiceAndOpensTheLid)
{
    WindowWorld w;
    w.window->lid().CloseNow();
    // No file is chosen in the ports, which is the cancelled dialog: nothing plays and the lid
    // stays closed.
    w.window->OnCommand(CmdOpenFile);
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"ChooseMpegFile"});
    EXPECT_EQ(w.window->lid().frame(), 1) << "cancel changes nothing";

    w.ports.calls.clear();
    w.ports.chosenFile = "/music/a song.mp3";
    // The button and the menu item share one path. The lid opens only after a choice, so that the
    // transport buttons for the file come free.
    w.window->OnCommand(FileButton);
    EXPECT_EQ(w.ports.calls,
              (std::vector<std::string>{"ChooseMpegFile", "PlayLocalFile /music/a song.mp3"}));
    EXPECT_EQ(w.window->lid().frame(), 2);
    EXPECT_TRUE(w.window->lid().opening());
}

TEST(Commands, OpenUrlPresetsTheLastAddressAndPassesTheTextOn)
{
    WindowWorld w;
    setField(w.settings.lastUrl, "tcp://radio.test:8000");
    // With no entered text the dialog counts as cancelled, so only the question is recorded. Once
    // a text is set it is passed on as it is, even an empty one, and judging it is left to the
    // receiver.
    w.window->OnCommand(CmdOpenUrl);
    w.ports.enteredUrl = "";
    w.window->OnCommand(CmdOpenUrl);
    EXPECT_EQ(w.ports.calls,
              (std::vector<std::string>{"EnterUrl tcp://radio.test:8000",
                                        "EnterUrl tcp://radio.test:8000", "PlayUserUrl "}));
}

TEST(Commands, CountUpDownTogglesTheSettingAndRedrawsTheTime)
{
    WindowWorld w;
    // Each click flips the setting and asks for a redraw right away, so the readout does not wait
    // for the next change of the time.
    w.window->OnCommand(skin::TimeReadout);
    EXPECT_EQ(w.settings.showRemainingTime, 1);
    w.window->OnCommand(skin::TimeReadout);
    EXPECT_EQ(w.settings.showRemainingTime, 0);
    EXPECT_EQ(w.ports.calls, (std::vector<std::string>{"DrawTimeReadout", "DrawTimeReadout"}));
}

TEST(Commands, MinimiseLeavesTheButtonIdle)
{
    WindowWorld w;
    CSkinButton* b = w.window->button(MinimiseButton);
    // Puts the pointer on the button first, as a real click would. The window then vanishes from
    // under it, and the button must not keep its hot look for when the window comes back.
    QTest::mouseMove(b, {2, 2});
    QTest::mouseClick(b, Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(b->hot(), 0);
    EXPECT_TRUE(w.window->isMinimized());
}

TEST(States, ConnectedAndLocalPlayerStatesSwitchControlsMenusAndTips)
{
    WindowWorld w;
    // The same switches as WindowStates makes on its own, here through the real window, which
    // shows that its controls and its menu items are the ones being switched.
    w.window->EnterConnectedState();
    for (int id :
         {PreviousButton, StopButton, PlayButton, PauseButton, NextButton, skin::TimeReadout})
        EXPECT_FALSE(w.window->control(id)->active()) << id;
    EXPECT_TRUE(w.window->control(RateButton)->active());
    EXPECT_FALSE(w.window->menuAction(CmdConnect)->isEnabled());
    EXPECT_TRUE(w.window->menuAction(CmdDisconnect)->isEnabled());
    EXPECT_EQ(w.window->control(CoverArea)->toolTip(), QStringLiteral("Buy CD"));
    EXPECT_TRUE(w.window->control(skin::TimeReadout)->toolTip().isEmpty());

    w.window->EnterLocalState();
    EXPECT_TRUE(w.window->control(PlayButton)->active());
    EXPECT_FALSE(w.window->control(RateButton)->active());
    EXPECT_TRUE(w.window->menuAction(CmdConnect)->isEnabled());
    EXPECT_FALSE(w.window->menuAction(CmdDisconnect)->isEnabled());
    EXPECT_EQ(w.window->control(CoverArea)->toolTip(), QStringLiteral("Connect to Velkari"));
    EXPECT_EQ(w.window->control(skin::TimeReadout)->toolTip(), QStringLiteral("Count Up/Down"));
}

TEST(RateMenu, CheckMarkFollowsTheRating)
{
    WindowWorld w;
    // Collects every checked rate item, so a mark left over from the rating before shows up as a
    // second id.
    auto checked = [&] {
        std::vector<int> ids;
        for (int id = CmdRate10; id <= CmdRate0; ++id)
            if (w.window->menuAction(id)->isChecked())
                ids.push_back(id);
        return ids;
    };
    w.window->CheckRatingMenu(10);
    EXPECT_EQ(checked(), std::vector<int>{CmdRate10});
    w.window->CheckRatingMenu(0);
    EXPECT_EQ(checked(), std::vector<int>{CmdRate0});
    w.window->CheckRatingMenu(7);
    // The item for 7. Ids count up from the rating of 10, so it comes three after CmdRate10.
    EXPECT_EQ(checked(), std::vector<int>{32788});
    // A rating of -1 matches no item, and all marks go.
    w.window->CheckRatingMenu(-1);
    EXPECT_TRUE(checked().empty());
}

TEST(Tooltips, PresetsAndTheTrackLine)
{
    WindowWorld w;
    EXPECT_EQ(w.window->control(FileButton)->toolTip(), QStringLiteral("Open Mpeg3 file"));
    w.window->presets().RefreshPresetButtons({"Jazz", "", "Rock", "", ""});
    EXPECT_EQ(w.window->button(Preset1Button)->toolTip(), QStringLiteral("Jazz"));
    EXPECT_TRUE(w.window->button(Preset2Button)->toolTip().isEmpty());
    // A refresh replaces all five presets. Jazz is missing from the new list, so the first button
    // has to lose its tip and not keep the old one.
    w.window->presets().RefreshPresetButtons({"", "", "Rock Classics", "", ""});
    EXPECT_TRUE(w.window->button(Preset1Button)->toolTip().isEmpty());
    EXPECT_EQ(w.window->button(Preset3Button)->toolTip(), QStringLiteral("Rock Classics"));
    EXPECT_EQ(w.window->button(Preset3Button)->label(), "Rock Classics");

    w.connection.currentTrack = std::make_unique<TrackInfo>();
    w.connection.currentTrack->artist = "A";
    w.connection.currentTrack->album = "B";
    w.connection.currentTrack->title = "C";
    w.window->UpdateTrackTooltip();
    EXPECT_EQ(w.window->control(TrackLine)->toolTip(),
              QStringLiteral("artist - A  |  album - B  |  track - C"));
    w.connection.currentTrack.reset();
    // The tip is built only on this call. Without a track it becomes empty, so the names of the
    // last one do not linger.
    w.window->UpdateTrackTooltip();
    EXPECT_TRUE(w.window->control(TrackLine)->toolTip().isEmpty());

    // Names that look like markup show as typed.
    w.window->presets().RefreshPresetButtons({"<b>Loud</b>", "", "", "", ""});
    w.connection.currentTrack = std::make_unique<TrackInfo>();
    // The other names stay empty, so the tip begins with the artist; the check below compares just
    // that beginning.
    w.connection.currentTrack->artist = "<img src=\"/etc/x.png\">";
    w.window->UpdateTrackTooltip();
    const std::pair<QWidget*, QString> tips[] = {
        {w.window->button(Preset1Button), QStringLiteral("<b>Loud</b>")},
        {w.window->control(TrackLine), QStringLiteral("artist - <img src=\"/etc/x.png\">")},
    };
    for (const auto& [control, typed] : tips) {
        QTextDocument shown;
        // Reads the tip the way a rich text view would and takes the plain text from it. Names
        // that were not escaped would turn into formatting or a picture here and be missing from
        // the text.
        shown.setHtml(control->toolTip());
        EXPECT_TRUE(shown.toPlainText().startsWith(typed)) << control->toolTip().toStdString();
    }
}

TEST(Startup, RunsTheOthersStepsInOrderAndConnectsWhenAsked)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        int autoconnect;
        Names order;
        Names calls;
    };
    // The playlist restore reads the flag that connecting clears, and fills the
    // input that going local drops.
    const Case cases[] = {
        {1,
         {"bindMixerSliders", "initialiseDisplayPanel", "createDecoderPlayer", "runAccountStep",
          "restorePlaylist", "prepareDrawer", "initialiseLevelMeter"},
         {"RefreshPresetButtons", "restorePlaylist", "Connect"}},
        {0,
         {"bindMixerSliders", "initialiseDisplayPanel", "createDecoderPlayer", "runAccountStep",
          "prepareDrawer", "initialiseLevelMeter", "restorePlaylist"},
         {"RefreshPresetButtons", "Disconnect", "restorePlaylist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoconnect);
        Names order;
        // Makes a step that only notes its name. The name is captured by value because the step
        // runs long after this call has returned.
        auto step = [&](const char* name) { return [&order, name] { order.push_back(name); }; };
        WindowWorld w([&](WindowWorld& w) {
            // The test calls OnInitDialog itself. The fixture would also clear the recorded calls
            // after it, and they are what is compared here.
            w.initialise = false;
            w.settings.autoconnect = c.autoconnect;
            w.startup = StartupSteps{[&](CSkinSlider& v, CSkinSlider& p) {
                                         order.push_back("bindMixerSliders");
                                         // The sliders must have their tracks before the mixer is
                                         // bound to them; a travel of 0 would mean that they were
                                         // handed over too early.
                                         EXPECT_GT(v.travel(), 0);
                                         EXPECT_GT(p.travel(), 0);
                                     },
                                     step("initialiseDisplayPanel"),
                                     step("createDecoderPlayer"),
                                     [&] {
                                         order.push_back("runAccountStep");
                                         return true;
                                     },
                                     step("prepareDrawer"),
                                     step("initialiseLevelMeter"),
                                     [&] {
                                         order.push_back("restorePlaylist");
                                         // Noted among the port calls as well, because only there
                                         // can its place before Connect or after Disconnect be
                                         // seen.
                                         w.ports.calls.push_back("restorePlaylist");
                                     }};
        });
        playerdialog& window = *w.window;
        ASSERT_TRUE(window.OnInitDialog());
        EXPECT_EQ(order, c.order);
        // The two cases restore the playlist on opposite sides of the switch: before Connect when
        // connecting at start, after Disconnect when staying local.
        EXPECT_EQ(w.ports.calls, c.calls);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Velkari"));
        EXPECT_EQ(window.control(BannerLink)->geometry(), kBannerRect.toQRect());
        EXPECT_EQ(window.dialogColour(), QColor(skinPixel(140, 14)));
        if (c.autoconnect) {
            // Connecting at start leaves the lid closed over the transport buttons.
            EXPECT_EQ(window.lid().frame(), 1);
        }
    }
}

TEST(Startup, AGivenUpAccountStepEndsTheWindowBeforeItRuns)
{
    WindowWorld w([](WindowWorld& w) {
        w.initialise = false;
        w.startup.runAccountStep = [] { return false; };
    });
    // A false from the account step makes RunModal return at once. The only call is the refresh of
    // the presets, which comes before that step; neither Connect nor Disconnect follows.
    EXPECT_EQ(w.window->RunModal(), QDialog::Accepted);
    EXPECT_EQ(w.ports.calls, std::vector<std::string>{"RefreshPresetButtons"});
}

// A start that was given files to play stays out of the service even with the
// connect at start on: the files play, and the user connects when they want to.
TEST(Startup, AStartThatStaysLocalDoesNotConnect)
{
    WindowWorld w([](WindowWorld& w) {
        w.initialise = false;
        w.settings.autoconnect = 1;
        w.startup.runAccountStep = [] { return true; };
        w.startup.staysLocal = [] { return true; };
    });
    ASSERT_TRUE(w.window->OnInitDialog());
    const std::vector<std::string>& calls = w.ports.calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Connect"), 0);
    // Staying local takes the same way as a start without autoconnect, so the window goes through
    // Disconnect once.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Disconnect"), 1);
    EXPECT_EQ(w.settings.autoconnect, 1) << "the setting itself is kept";
}

TEST(Timer, DrivesEveryStepInOrder)
{
    std::vector<std::string> order;
    auto step = [&](const char* name) { return [&order, name] { order.push_back(name); }; };
    WindowWorld w([&](WindowWorld& w) {
        // The steps are given in the order of the struct's fields, and the expected list below is
        // that same order with the idle check at its end.
        w.timer = PlayerTickSteps{{step("display")}, {step("schedule")}, {step("connection")},
                                  {step("drawer")},  {step("meter")},    {step("media")}};
    });
    // The idle check has no step of its own to replace, so it makes itself known through the
    // cursor it reads.
    w.window->setCursorReader([&]() -> std::optional<QPoint> {
        order.push_back("idle");
        return QPoint();
    });
    w.window->lid().CloseNow();
    w.window->lid().Click();
    w.clock.advanceMs(80);
    w.tick();
    EXPECT_EQ(order, (std::vector<std::string>{"display", "schedule", "connection", "drawer",
                                               "meter", "media", "idle"}));
    EXPECT_EQ(w.window->lid().frame(), 3) << "the lid stepped on the same tick";
}

// Runs the window's event loop until the condition holds or the time is up.
bool runUntil(const std::function<bool()>& done, qint64 limitMs)
{
    // Real time, not the fake clock: the scheduler's timer is a real one, and only the event loop
    // makes it fire. With a condition that never holds, the function serves as a plain wait.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// The design's timer keeps ticking under a modal window, also under one that a
// tick itself opened (the idle notice, a server message's notice).
TEST(Timer, KeepsTickingInsideAModalLoopOpenedByATick)
{
    int polls = 0;
    bool nestedDone = false;
    WindowWorld w([&](WindowWorld& w) {
        w.timer.connection.tick = [&] {
            ++polls;
            // Only the first tick opens a loop. The later ones run inside it and must return at
            // once, or every tick would nest another loop.
            if (polls != 1)
                return;
            QEventLoop modal;
            QTimer guard;
            QObject::connect(&guard, &QTimer::timeout, &modal, [&] {
                // The loop ends only when three more ticks have run inside it, which is the proof
                // that the opening tick does not block the timer.
                if (polls >= 4)
                    modal.quit();
            });
            guard.start(10);
            // The way out if the timer does stand still: the loop ends after five seconds and the
            // count of polls fails.
            QTimer::singleShot(5000, &modal, &QEventLoop::quit);
            modal.exec();
            nestedDone = true;
        };
    });
    EXPECT_TRUE(runUntil([&] { return nestedDone; }, 5000));
    EXPECT_GE(polls, 4);
}

// With nothing to do the timer rests; whatever may bring work wakes it at once:
// a queued call (the desktop's, the mixer's), an engine notification, input.
TEST(Timer, RestsWhileNothingHasWorkAndWakesForWhatMayBringIt)
{
    int ticks = 0;
    bool idle = false;
    WindowWorld w([&](WindowWorld& w) {
        w.timer.connection.tick = [&] { ++ticks; };
        // The due function is asked again as the ticks go on, so changing idle in the test turns
        // the work on and off without telling the window.
        w.timer.connection.due = [&] { return busyUnless(idle); };
    });
    playerdialog& window = *w.window;

    ASSERT_TRUE(runUntil([&] { return ticks >= 3; }, 5000));
    EXPECT_FALSE(w.ticks.resting()) << "rested with work to do";

    idle = true;
    ASSERT_TRUE(runUntil([&] { return w.ticks.resting(); }, 5000));
    const int restingTicks = ticks;
    runUntil([] { return false; }, 300);
    // At the full rate, one tick in 50 ms, 300 ms would bring about six. One is allowed for a tick
    // that was already on its way.
    EXPECT_LE(ticks - restingTicks, 1) << "a resting timer ticks at the full rate";
    QObject engine;
    // A fresh type from Qt's own range, so the window cannot know it. The wake must come from an
    // event being delivered at all, not from a list of known kinds.
    const auto engineEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
    LoopWake ring;
    int datagrams[2] = {-1, -1};
    // A pair of local datagram sockets takes the place of the network: one byte sent at one end
    // makes the watched end readable.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, datagrams), 0);
    ReadWake datagramWake;
    datagramWake.watch(datagrams[0]);
    const std::pair<const char*, std::function<void()>> wakers[] = {
        {"a datagram for the connection",
         [&] {
             ASSERT_EQ(::send(datagrams[1], "x", 1, 0), 1);
             QCoreApplication::processEvents();
         }},
        {"a queued call",
         [] {
             QMetaObject::invokeMethod(
                 QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
         }},
        {"an engine notification",
         [&] { QCoreApplication::postEvent(&engine, new QEvent(engineEvent)); }},
        {"another thread's ring (the level meter's)",
         [&] {
             // The thread has ended before the loop runs, so the ring must persist until the loop
             // gets to it.
             std::thread([&] { ring.ring(); }).join();
             QCoreApplication::processEvents();
         }},
        {"a press on the face",
         [&] {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 10), QPointF(150, 10),
                               Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&window, &press);
         }},
        {"a key",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QCoreApplication::sendEvent(&window, &key);
         }},
    };
    for (const auto& [name, wake] : wakers) {
        SCOPED_TRACE(name);
        // Each waker must start from rest. Otherwise the check after it would pass because of the
        // waker before.
        ASSERT_TRUE(runUntil([&] { return w.ticks.resting(); }, 5000));
        wake();
        // Delivers what was posted without letting timers fire, so a queued call cannot be
        // followed by a tick that puts the scheduler back to rest before it is looked at.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(w.ticks.resting());
    }
    // Woken with still nothing to do, it rests again after a tick.
    const int woken = ticks;
    // The tick count matters as well as the rest: it shows that the wake led to a real tick and
    // was not simply dropped.
    EXPECT_TRUE(runUntil([&] { return w.ticks.resting() && ticks > woken; }, 5000));
    ::close(datagrams[0]);
    ::close(datagrams[1]);
}

// Between the moves of the face (a logo frame, a ticker's hold) the timer sleeps
// until the next one is due instead of ticking at its full rate.
TEST(Timer, SleepsUntilTheNextThingDue)
{
    int ticks = 0;
    DueIn next = 0;
    WindowWorld w([&](WindowWorld& w) {
        w.timer.connection.tick = [&] { ++ticks; };
        w.timer.connection.due = [&] { return next; };
    });
    ASSERT_TRUE(runUntil([&] { return ticks >= 3; }, 5000));
    EXPECT_FALSE(w.ticks.resting()) << "slept while something moves";

    // Unlike an idle step, this one has work to come, but only in 400 ms.
    next = 400;
    ASSERT_TRUE(runUntil([&] { return w.ticks.resting(); }, 5000));
    const int sleeping = ticks;
    runUntil([] { return false; }, 1000);
    // In one second a due time of 400 ms gives about two ticks, the full rate about twenty. The
    // bounds of 1 and 4 leave room for a slow machine and still tell the two apart.
    EXPECT_GE(ticks - sleeping, 1) << "the tick that was due never came";
    EXPECT_LE(ticks - sleeping, 4) << "ticked at more than the due rate";
}

TEST(Timer, WakesOnTheFullRatesBeatForWhatIsDueSooner)
{
    // Something always due in 10 ms (a logo frame, a message's step) is served on
    // the 50 ms beat, as a tick that never slept would serve it: never more often.
    int ticks = 0;
    DueIn next = 10;
    WindowWorld w([&](WindowWorld& w) {
        w.timer.connection.tick = [&] { ++ticks; };
        w.timer.connection.due = [&] { return next; };
    });
    // Being due soon still counts as resting: the scheduler sleeps up to the next beat.
    ASSERT_TRUE(runUntil([&] { return w.ticks.resting(); }, 5000));
    const int before = ticks;
    runUntil([] { return false; }, 1000);
    EXPECT_GE(ticks - before, 5) << "the things due were not served";
    // The 50 ms beat allows about 20 ticks in a second, and 24 leaves some slack. Waking exactly
    // when something is due would give close to 100.
    EXPECT_LE(ticks - before, 24) << "ticked faster than the full rate";
}

// Counts the paint events a widget gets and the region each covers.
class PaintCounter final : public QObject
{
public:
    std::vector<QRegion> painted;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(e)->region());
        // False lets the event go on to the window, so counting does not stop the painting.
        return false;
    }
};

TEST(Timer, ATicksDrawingIsPaintedInOneGoBeforeTheTickEnds)
{
    // Two steps of one tick draw two parts of the face; the window is painted
    // once, for both, before the tick returns (nothing posted for later).
    const QRect first(10, 10, 8, 4), second(60, 30, 6, 6);
    // The draw steps hold this by reference. Unchanged pixels ask for no repaint, so the test has
    // to change the colour before the tick it counts.
    QRgb ink = qRgb(200, 10, 10);
    WindowWorld w([&](WindowWorld& w) {
        const auto draw = [&w, &ink](const QRect& r) {
            // Wipes the whole back buffer, including what the other step drew. The screen still
            // keeps both parts, because only the flushed rectangle is copied to it.
            w.window->face().backBuffer().fill(Qt::black);
            QPainter(&w.window->face().backBuffer()).fillRect(r, QColor::fromRgb(ink));
            w.window->face().FlushRect(r, true);
        };
        w.timer.display.tick = [draw, first] { draw(first); };
        w.timer.media.tick = [draw, second] { draw(second); };
        w.timer.connection.due = [] { return DueIn(); };
    });
    runUntil([] { return false; }, 200); // the first paints of the window are done
    PaintCounter counter;
    w.window->installEventFilter(&counter);
    ink = qRgb(10, 200, 10);
    // Called directly and checked without running the event loop, so a paint that was only posted
    // would not be counted yet.
    w.tick();
    ASSERT_EQ(counter.painted.size(), 1u) << "not painted in one go within the tick";
    EXPECT_TRUE(counter.painted[0].contains(first));
    EXPECT_TRUE(counter.painted[0].contains(second));
    // This square lies between the two parts, inside the rectangle around them but in neither. The
    // paint has to cover the region, not its bounds.
    EXPECT_FALSE(counter.painted[0].contains(QRect(40, 20, 4, 4)))
        << "painted the rectangle around both";
    // Lets the loop run, so that a second paint left waiting for the same drawing would show up.
    runUntil([] { return false; }, 100);
    EXPECT_EQ(counter.painted.size(), 1u) << "painted again for the same drawing";
    w.window->removeEventFilter(&counter);
}

TEST(DialogColour, IsTheSkinsPixelOrAFallbackForASkinTooSmall)
{
    const QPoint at(skin::kDialogColourPixel.x, skin::kDialogColourPixel.y);
    EXPECT_EQ(SkinFace::dialogColourOf(SyntheticSkin()).rgb(), skinPixel(at.x(), at.y()));
    QImage tiny(8, 8, QImage::Format_RGB32);
    // Red fills the whole small skin, so the expected colour cannot have been read from it. The
    // place of the dialog colour lies outside 8 by 8 pixels, and the fixed colour is used.
    tiny.fill(Qt::red);
    EXPECT_EQ(SkinFace::dialogColourOf(tiny), QColor(64, 72, 92));
    WindowWorld w;
    EXPECT_EQ(w.window->dialogColour().rgb(), skinPixel(at.x(), at.y()));
}

TEST(ColourDepth, WarnsOnceOnScreensOfTwoHundredFiftySixColoursOrFewer)
{
    // Eight bits are 256 colours, the last depth that warns; 15 is the first listed that does not.
    // A depth of 0 brings no warning either.
    for (int bits : {1, 4, 8, 15, 16, 24, 32, 0}) {
        // New prompts for each depth, so the count belongs to that one call.
        RecordingPrompts prompts;
        CheckColourDepth(bits, prompts);
        EXPECT_EQ(prompts.messageBoxes.size(), bits >= 1 && bits <= 8 ? 1u : 0u) << bits;
    }
}

} // namespace
} // namespace velkari::test
