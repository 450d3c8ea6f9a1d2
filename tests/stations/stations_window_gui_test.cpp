/*
 * Drives the stations window, its list, preset buttons and name dialog with synthesized Qt events
 * and reads the outcome from the widgets and a StationWorld. The fixture fills the catalogue and
 * one preset before the window is built, then sends mouse events straight to the list's viewport,
 * in its coordinates even for points over the preset buttons. Settings show what was stored, the
 * recorder what was requested and the prompts which message boxes appeared. The window host blocks
 * in its own event loop, so its checks are queued on a timer before that loop starts.
 */
#include "stationworld.h"
#include "support/qtapp.h"
#include "ui/stations/openuserstation_dialog.h"
#include "ui/stations/stations_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

// The four colours differ so that a sampled pixel tells which part of the skin or window it was
// painted from.
const QColor kColour(52, 64, 96);
const QColor kButtonBackground(90, 90, 100);
const QColor kFace(10, 200, 10);
const QColor kFaceLit(240, 40, 40);

// Paints two 26 by 26 faces, the plain one at x 256 to 281 and the lit one at x 283 to 308, both
// at y 275 to 300. One pixel inside the plain face, 2 in from its left and top, carries the button
// background, and the loop steps round it so that its colour survives.
QImage testSkin()
{
    QImage skin(432, 436, QImage::Format_RGB32);
    skin.fill(Qt::gray);
    skin.setPixelColor(258, 277, kButtonBackground);
    for (int y = 275; y < 301; ++y) {
        for (int x = 256; x < 282; ++x)
            if (x != 258 || y != 277)
                skin.setPixelColor(x, y, kFace);
        for (int x = 283; x < 309; ++x)
            skin.setPixelColor(x, y, kFaceLit);
    }
    return skin;
}

struct WindowFixture : ::testing::Test
{
    // Pending events are handled after show() so that the layout is settled before a test asks for
    // row or button positions.
    WindowFixture()
    {
        window.show();
        QApplication::processEvents();
    }
    // Runs before the window is made: the window lists what is there when it opens.
    bool prepare()
    {
        // Qt needs a QApplication before any widget is built, and the window member is built right
        // after this returns.
        qtApp();
        // The stations are added out of alphabetical order, so a sorted list cannot come from the
        // order of insertion.
        world.addStation("nova", "Nova");
        world.addStation("axis", "Axis");
        world.addStation("mysn", "MyStation");
        world.setCurrent("axis", "Axis");
        world.setPreset(1, "nova", "Nova");
        return true;
    }

    QWidget* viewport() { return window.listBox()->viewport(); }
    QPoint rowPoint(int row)
    {
        return window.listBox()->visualItemRect(window.listBox()->item(row)).center();
    }
    // Drag moves reach the list in its own viewport coordinates, so the button's centre is
    // converted from screen to viewport. The result may lie outside the viewport.
    QPoint overPreset(int preset)
    {
        return viewport()->mapFromGlobal(window.presetButton(preset)->screenRect().center());
    }
    // The held argument is the button state after the event, as Qt reports it: left for a press,
    // none for a release.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), QPointF(viewport()->mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    // A move has no button of its own, hence NoButton, while the held set keeps left down as
    // during a drag.
    void moveTo(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(viewport()->mapToGlobal(at)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    // Repeats the order in which Qt delivers a real double click: press, release, double click,
    // release.
    void doubleClick(QPoint at)
    {
        press(at);
        release(at);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        release(at);
    }
    // Index 0 of the result stands for preset 1.
    std::vector<bool> highlights()
    {
        std::vector<bool> out;
        for (int p = 1; p <= kPresetCount; ++p)
            out.push_back(window.presetButton(p)->highlighted());
        return out;
    }

    StationWorld world;
    // Members are initialised in the order of declaration, so this runs prepare() after world
    // exists and before window reads it. Moved below window, it would come too late for the window
    // to list the stations.
    bool prepared = prepare();
    CStationsWindow window{world.stations, testSkin(), kColour};
};

TEST_F(WindowFixture, ListsTheSortedCatalogueAndThePresets)
{
    QStringList rows;
    for (int i = 0; i < window.listBox()->count(); ++i)
        rows << window.listBox()->item(i)->text();
    EXPECT_EQ(rows, (QStringList{"Axis - Jazz in its many forms",
                                 "MyStation - Your personal station", "Nova - New Age / Ambient"}));
    // The catalogue itself is in sorted order, not just the rows, so a row number also serves as
    // the station's index.
    EXPECT_EQ(world.catalogueNames(), (std::vector<std::string>{"Axis", "MyStation", "Nova"}));
    EXPECT_EQ(window.presetButton(1)->caption(), "Nova");
    EXPECT_EQ(window.presetButton(2)->caption(), "");
    EXPECT_EQ(window.listBox()->visualItemRect(window.listBox()->item(0)).height(),
              CStationListBox::kItemHeight);
    EXPECT_EQ(window.presetButton(3)->objectName(), "1008");
}

TEST_F(WindowFixture, PressWithoutMovingFarSelectsAndChangesNoPreset)
{
    const QPoint at = rowPoint(2);
    press(at);
    // Neither axis has moved 4 pixels, although the summed distance is 6. The drag test below
    // starts a drag with 4 on one axis, so the axes have to be judged separately.
    moveTo(at + QPoint(3, -3));
    EXPECT_FALSE(window.listBox()->dragging());
    release(at + QPoint(3, -3));
    EXPECT_EQ(window.listBox()->currentRow(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(world.presetName(1), "Nova");
    EXPECT_TRUE(world.settings.presets[1].isEmpty());
}

TEST_F(WindowFixture, DragAcrossTwoPresetsChangesTheOneDroppedOn)
{
    const QPoint at = rowPoint(1); // MyStation
    press(at);
    moveTo(at + QPoint(0, 4));
    ASSERT_TRUE(window.listBox()->dragging());
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    moveTo(overPreset(1));
    EXPECT_EQ(highlights(), (std::vector<bool>{true, false, false, false, false}));
    moveTo(overPreset(2));
    EXPECT_EQ(highlights(), (std::vector<bool>{false, true, false, false, false}));
    release(overPreset(2));

    EXPECT_EQ(highlights(), std::vector<bool>(kPresetCount, false));
    // An override cursor applies to the whole application, so one left set after the drop would
    // outlast the drag.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(world.presetName(1), "Nova");
    EXPECT_EQ(world.presetCode(2), "mysn");
    EXPECT_EQ(world.presetName(2), "MyStation");
    EXPECT_EQ(world.settings.presets[1].userStationId, 0);
    EXPECT_EQ(window.presetButton(2)->caption(), "MyStation");
    EXPECT_TRUE(world.prompts.messageBoxes.empty());
}

// Without a mouse: Control+number puts the current station on that preset, as a
// drop does; Enter listens to it, as a double click does.
TEST_F(WindowFixture, ControlAndANumberPutTheCurrentStationOnAPresetAndEnterListens)
{
    int presetChanges = 0;
    std::vector<int> activated;
    QObject::connect(window.listBox(), &CStationListBox::presetsChanged, [&] { ++presetChanges; });
    QObject::connect(window.listBox(), &CStationListBox::stationActivated,
                     [&](int row) { activated.push_back(row); });
    window.listBox()->setCurrentRow(1); // MyStation
    QTest::keyClick(window.listBox(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(world.presetCode(3), "mysn");
    EXPECT_EQ(world.presetName(1), "Nova");
    EXPECT_EQ(presetChanges, 1);
    // A plain digit is no preset key.
    QTest::keyClick(window.listBox(), Qt::Key_4);
    EXPECT_TRUE(world.settings.presets[3].isEmpty());
    // Row 1 is still current after the plain digit, so Enter reports MyStation.
    QTest::keyClick(window.listBox(), Qt::Key_Return);
    EXPECT_EQ(activated, std::vector<int>{1});
}

TEST_F(WindowFixture, DragOutlivesTheStationItStarted)
{
    press(rowPoint(2)); // Nova
    moveTo(rowPoint(2) + QPoint(10, 0));
    // The station leaves the catalogue and the rows are rebuilt in mid-drag. The drop still stores
    // nova, so the drag has to hold its own code and name, not a row number or a station pointer.
    world.catalogue.remove(world.catalogue.FindStationByCode("nova"));
    window.RefillStationList();
    moveTo(overPreset(4));
    release(overPreset(4));
    EXPECT_EQ(world.presetCode(4), "nova");
    EXPECT_EQ(world.presetName(4), "Nova");
}

TEST_F(WindowFixture, DoubleClickOnTheCurrentStationWhileConnectedJustCloses)
{
    world.goOnline();
    doubleClick(rowPoint(0));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // The current station is already playing, so no tune request goes out.
    EXPECT_TRUE(world.recorder.take().empty());
}

TEST_F(WindowFixture, DoubleClickOnAnotherStationTunesToIt)
{
    world.goOnline();
    doubleClick(rowPoint(2));
    EXPECT_FALSE(window.isVisible());
    // The request carries the station code and the user station id, which is 0 for a station added
    // without one.
    EXPECT_EQ(world.recorder.take(), std::vector<std::string>{"TuneStation nova 0"});
}

TEST_F(WindowFixture, PresetButtonsOfTheWindow)
{
    QTest::mouseClick(window.presetButton(3), Qt::LeftButton);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(world.recorder.take().empty());

    // The world was not put online, so the click stores the preset as current station and asks for
    // a connection instead of a tune.
    QTest::mouseClick(window.presetButton(1), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(world.recorder.take(), std::vector<std::string>{"Connect"});
    EXPECT_EQ(fieldText(world.settings.currentStation.code), "nova");
}

TEST_F(WindowFixture, OpenUserStationAsksForANameWhileConnected)
{
    std::vector<std::string> asked;
    std::optional<std::string> answer;
    // The answer is captured by reference, so this one function acts as a cancel while it is empty
    // and gives a name once it is set below.
    window.setNameAsker([&](const std::string& last) {
        asked.push_back(last);
        return answer;
    });
    setField(world.settings.lastUserStationName, "Old Mix");

    QTest::mouseClick(window.openUserStationButton(), Qt::LeftButton);
    EXPECT_EQ(world.prompts.messageBoxes,
              std::vector<std::string>{
                  "You must be connected to Velkari before opening a user station."});
    EXPECT_TRUE(asked.empty());

    world.goOnline();
    QTest::mouseClick(window.openUserStationButton(), Qt::LeftButton); // cancelled
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(fieldText(world.settings.lastUserStationName), "Old Mix");

    answer = "Friday Mix";
    QTest::mouseClick(window.openUserStationButton(), Qt::LeftButton);
    // Both questions offer Old Mix, since the cancelled one left the stored name alone.
    EXPECT_EQ(asked, (std::vector<std::string>{"Old Mix", "Old Mix"}));
    EXPECT_EQ(world.recorder.take(), std::vector<std::string>{"OpenUserStation Friday Mix"});
    EXPECT_EQ(fieldText(world.settings.lastUserStationName), "Friday Mix");
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowFixture, PresetButtonsAndRowsAreDrawnFromTheSkin)
{
    world.setPreset(2, "axis", "A very long preset caption that cannot fit at all");
    // setPreset() writes the settings directly, so the buttons have to be told before they show
    // the new caption.
    window.RefreshPresetCaptions();
    CPresetButton& b = *window.presetButton(2);
    QImage plain = b.grab().toImage();
    EXPECT_EQ(QColor(plain.pixel(5, 5)), kFace);
    EXPECT_EQ(QColor(plain.pixel(b.width() - 1, 1)), kButtonBackground);
    bool white = false;
    // The 26 pixel wide face covers x 5, so at skin size it cannot reach x 32. White found from
    // there on belongs to the caption.
    for (int x = 32; x < b.width() && !white; ++x)
        for (int y = 0; y < b.height() && !white; ++y)
            white = QColor(plain.pixel(x, y)) == QColor(Qt::white);
    EXPECT_TRUE(white);
    b.setHighlighted(true);
    QImage lit = b.grab().toImage();
    EXPECT_EQ(QColor(lit.pixel(5, 5)), kFaceLit);

    window.listBox()->setCurrentRow(1);
    QImage list = window.listBox()->viewport()->grab().toImage();
    const QRect selected = window.listBox()->visualItemRect(window.listBox()->item(1));
    const QRect other = window.listBox()->visualItemRect(window.listBox()->item(0));
    // The rows wear the list's own colours, the player's look when it is installed.
    const QPalette& colours = window.listBox()->palette();
    // The sample lies near the row's top right corner, clear of the text, so it shows the row's
    // background.
    EXPECT_EQ(QColor(list.pixel(selected.right() - 2, selected.top() + 1)),
              colours.color(QPalette::Highlight));
    EXPECT_EQ(QColor(list.pixel(other.right() - 2, other.top() + 1)),
              colours.color(QPalette::Base));

    QImage face = window.grab().toImage();
    EXPECT_EQ(QColor(face.pixel(1, face.height() - 2)), kColour);
}

TEST_F(WindowFixture, ARowTooLongForTheListEndsInAnEllipsis)
{
    // The first station is Axis, shown in row 0. Only its name in the catalogue changes; the list
    // is not refilled.
    world.catalogue.stations().front()->name =
        "Axis Jazz Lounge and the Late Night Orchestra of the Western Wastes, Live";
    QListWidget& list = *window.listBox();
    list.viewport()->update();
    const QImage shot = list.viewport()->grab().toImage();
    const QRect row = list.visualItemRect(list.item(0));
    const QColor base = list.palette().color(QPalette::Base);
    // One foreign pixel in the last three columns means that the text ran to the edge instead of
    // being shortened before it.
    for (int x = row.right() - 2; x <= row.right(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            ASSERT_EQ(shot.pixelColor(x, y), base) << "text cut at the row's edge, at " << x;
}

TEST(StationsWindowHost, RegisteredWhileOpenAndRefilledThroughTheCatalogue)
{
    qtApp();
    StationWorld world;
    world.addStation("nova", "Nova");
    StationsWindowHost host(testSkin(), kColour);
    EXPECT_FALSE(host.IsStationsWindowOpen());
    // A value of -1 at the end would show that the queued checks did not run.
    int rowsAfterRefill = -1;
    // RunStationsWindow() does not return until the window closes, so this is queued first and
    // runs inside its event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(host.IsStationsWindowOpen());
        world.addStation("alph", "Alpha");
        host.RefillStationList();
        rowsAfterRefill = host.openWindow()->listBox()->count();
        // Closes the window, which lets RunStationsWindow() return.
        host.openWindow()->okButton()->click();
    });
    host.RunStationsWindow(world.stations);
    EXPECT_EQ(rowsAfterRefill, 2);
    EXPECT_EQ(world.catalogueNames(), (std::vector<std::string>{"Alpha", "Nova"}));
    EXPECT_FALSE(host.IsStationsWindowOpen());
}

TEST(OpenUserStationDialog, PrefilledAndLimitedToThirtyCharacters)
{
    qtApp();
    OpenUserStationDialog dialog("Old Mix", kColour);
    EXPECT_EQ(dialog.windowTitle(), "Open Public Station");
    EXPECT_EQ(dialog.name(), "Old Mix");
    dialog.nameEdit()->clear();
    // The keys go through the edit as typing does: the first 30 of the 40 are kept and the rest
    // are ignored.
    QTest::keyClicks(dialog.nameEdit(), QString(40, 'n'));
    EXPECT_EQ(dialog.name(), std::string(30, 'n'));
}

} // namespace
} // namespace velkari::test
