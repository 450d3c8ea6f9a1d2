// Where the player window goes at start and that it stays there: the place from
// the last run kept on a screen, resizes that keep the corner, and dialogs that
// open on the window even before it shows.

#include "ui/window_placement.h"
#include "window_fixture.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

TEST(WindowPlacement, TheLastPlaceKeptOnTheScreenThatShowsMostOfTheWindow)
{
    const QSize size(432, 116);
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    const struct
    {
        const char* what;
        std::optional<QPoint> last;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {"first run: the middle of the primary", std::nullopt, {left}, {744, 482}},
        {"where it was", QPoint(100, 200), {left, right}, {100, 200}},
        {"half off the right edge", QPoint(1700, 50), {left}, {1488, 50}},
        {"above the top", QPoint(40, -60), {left}, {40, 0}},
        {"on the second screen", QPoint(2500, 900), {left, right}, {2500, 900}},
        {"mostly on the second screen, off its bottom",
         QPoint(1900, 1000),
         {left, right},
         {1920, 908}},
        {"on a screen that is gone", QPoint(2500, 900), {left}, {744, 482}},
        {"far away", QPoint(-9000, -9000), {left, right}, {744, 482}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowPlacement(c.last, size, c.screens, left), c.expected);
    }
    // A screen smaller than the window keeps its top left corner on it.
    EXPECT_EQ(WindowPlacement(QPoint(50, 50), size, {QRect(0, 0, 320, 100)}, QRect(0, 0, 320, 100)),
              QPoint(0, 0));
}

TEST(WindowPlacement, TheWindowStaysPutWhenTheDrawerComesAndGoes)
{
    WindowWorld w;
    w.window->PlaceOnScreen(QPoint(120, 90));
    EXPECT_EQ(w.window->pos(), QPoint(120, 90));
    w.window->ResizeWindow(skin::kFaceHeight + 82);
    w.window->ResizeWindow(skin::kFaceHeight);
    EXPECT_EQ(w.window->pos(), QPoint(120, 90));
    EXPECT_EQ(w.window->Placement(), std::optional<QPoint>(QPoint(120, 90)));
}

// At a first start the form opens during the window's initialisation, before the
// window shows: it must open on the window's place, not in the screen's corner.
TEST(WindowPlacement, ADialogOpensCentredOnTheWindowEvenBeforeItShows)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (std::optional<QPoint> last : {std::optional<QPoint>(), std::optional(QPoint(200, 150))}) {
        SCOPED_TRACE(last ? "placed as last time" : "first start");
        WindowWorld w;
        w.window->hide();
        w.window->move(0, 0); // where a window that never asked for a place is
        w.window->PlaceOnScreen(last);
        const QRect window(w.window->pos(), w.window->size());
        if (!last) {
            EXPECT_LE((window.center() - screen.center()).manhattanLength(), 2);
        }
        QDialog form(w.window.get());
        form.resize(200, 100);
        form.show();
        EXPECT_LE((form.geometry().center() - window.center()).manhattanLength(), 2)
            << form.geometry().x() << "," << form.geometry().y();
    }
}

} // namespace
} // namespace velkari::test

namespace velkari {
namespace {

TEST(WindowBand, StayOnTopChangesTheBandWithoutHidingTheWindow)
{
    QWidget window;
    SetStaysOnTop(window, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "before it shows";
    window.show();
    for (bool on : {false, true, false}) {
        SetStaysOnTop(window, on);
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
        EXPECT_TRUE(window.isVisible()) << "changing the band hid the window";
    }
}

TEST(WindowBand, AResizeKeepsAPlacedWindowWhereItIs)
{
    QWidget window;
    window.move(120, 80);
    window.show();
    ResizeInPlace(window, QSize(300, 200));
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pos(), QPoint(120, 80));
}

} // namespace
} // namespace velkari
