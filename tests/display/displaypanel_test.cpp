#include "display/displaypanel.h"
#include "display/picturefetch.h"
#include "state/skinlayout.h"
#include "support/fakeclock.h"
#include "support/fakeface.h"
#include "support/guiapp.h"
#include "support/httpfixture.h"
#include "support/jpegwriter.h"
#include "support/recordingprompts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <climits>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace velkari {
namespace {

// The face at rect equals the skin at sourceTopLeft.
::testing::AssertionResult showsSkin(test::FakeFace& face, QRect rect, QPoint source)
{
    // Stops at the first differing pixel and names both places, which helps to tell a shifted copy
    // from one that was not drawn.
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            if (face.backBuffer().pixel(rect.x() + x, rect.y() + y) !=
                face.skinImage().pixel(source.x() + x, source.y() + y))
                return ::testing::AssertionFailure()
                       << "face (" << rect.x() + x << "," << rect.y() + y << ") is not skin ("
                       << source.x() + x << "," << source.y() + y << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isBlack(test::FakeFace& face, QRect rect)
{
    // QRect's bottom and right are the last row and column inside it, hence the <=. A rectangle at
    // y = 77 with height 2 covers rows 77 and 78.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (face.backBuffer().pixel(x, y) != 0xff000000)
                return ::testing::AssertionFailure() << "(" << x << "," << y << ") is not black";
    return ::testing::AssertionSuccess();
}

// Gives each test a fresh panel already bound to the face. The tests change source directly and
// let the panel read it on the next call.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureGuiApplication();
        // The panel is built on a reference to the fetcher, so the fetcher has to exist first.
        fetcher = std::make_unique<PictureFetcher>(prompts, dir.path().toStdString());
        panel = std::make_unique<DisplayPanel>(clock, source, *fetcher);
        panel->InitDisplayPanel(face);
    }

    void tick(int64_t ms = 50)
    {
        // The clock moves before the tick, so the panel sees the new time. With 0 the panel ticks
        // again at the same moment.
        clock.advanceMs(ms);
        panel->DisplayTick();
    }
    void tickFor(int64_t ms)
    {
        // Time passes in steps of 50 ms and is rounded up: 120 gives three ticks, or 150 ms.
        for (int64_t t = 0; t < ms; t += 50)
            tick();
    }

    // Members are destroyed from the last to the first. The panel goes before the fetcher, and
    // both go before the face, source, clock, prompts and directory they were given, so keep these
    // declared above them.
    QTemporaryDir dir;
    test::RecordingPrompts prompts;
    test::FakeClock clock;
    test::FakePanelSource source;
    test::FakeFace face;
    std::unique_ptr<PictureFetcher> fetcher;
    std::unique_ptr<DisplayPanel> panel;
};

const QRect kTimeRegion(338, 28, 78, 10);

TEST_F(PanelTest, TimeReadoutCopiesSkinDigits)
{
    struct
    {
        int minutes, seconds;
        int digits[4];
    } const table[] = {
        {12, 34, {1, 2, 3, 4}},
        {0, 5, {0, 0, 0, 5}},
        {123, 59, {2, 3, 5, 9}}, // more minutes than cells: the last two digits
    };
    // The cells are 9 pixels apart within a pair and 13 between the pairs, which leaves columns
    // 394 to 399 free for the colon.
    const int cellX[4] = {378, 387, 400, 409};
    for (const auto& row : table) {
        source.time = TimeReadout{row.minutes, row.seconds};
        panel->DrawTimeReadout();
        // The digits lie side by side in the skin, 7 pixels each from x = 294. For 12:34 the first
        // cell shows a 1, taken from x = 301, and the last a 4, from x = 322.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(
                showsSkin(face, QRect(cellX[i], 28, 7, 8), QPoint(294 + 7 * row.digits[i], 170)))
                << row.minutes << ":" << row.seconds << " cell " << i;
        // Left of the digits the region stays bare.
        EXPECT_TRUE(face.regionIsClean(QRect(338, 28, 40, 10)));
        EXPECT_EQ(face.flushed.back(), kTimeRegion);
    }
    // The digits of 123:59 are still on the face here, so an empty reading has to wipe them and
    // not merely skip the drawing.
    source.time.reset();
    panel->DrawTimeReadout();
    EXPECT_TRUE(face.regionIsClean(kTimeRegion));
}

TEST_F(PanelTest, TimeColonIsTwoDotsInsideTheFiguresRows)
{
    source.time = TimeReadout{3, 7};
    panel->DrawTimeReadout();
    // The reference colour is read from the skin at the top left of the digit 8, x = 294 + 56 =
    // 350, and so follows the skin.
    const QRgb lit = face.skinImage().pixel(294 + 7 * 8, 170);
    // Every pixel the colon changed, between the minutes and the seconds.
    std::vector<QPoint> ink;
    // The second minute digit ends at column 393 and the first second digit starts at 400. Ink
    // between them can therefore belong to neither.
    for (int y = 28; y < 38; ++y)
        for (int x = 394; x < 400; ++x)
            if (face.backBuffer().pixel(x, y) != face.skinImage().pixel(x, y))
                ink.push_back({x, y});
    ASSERT_FALSE(ink.empty());
    std::set<int> rows;
    for (const QPoint& p : ink) {
        EXPECT_EQ(face.backBuffer().pixel(p), lit) << "colon in the figures' lit colour";
        EXPECT_LT(p.y(), 28 + 7) << "within the figures' seven rows";
        rows.insert(p.y());
    }
    // Two dots: two runs of rows with a gap between them.
    int runs = 0;
    // A run starts at a row that has ink while the row above has none. Ink in rows 29, 30 and 33
    // would count as two runs.
    for (int y = 28; y < 38; ++y)
        if (rows.count(y) && !rows.count(y - 1))
            ++runs;
    EXPECT_EQ(runs, 2);
}

TEST_F(PanelTest, StereoLampLightsFromTheSkin)
{
    const QRect lamp(353, 37, 10, 11);
    source.isStereo = true;
    panel->RefreshDisplayPanel();
    EXPECT_TRUE(showsSkin(face, lamp, QPoint(414, 117)));
    // Switching off after the lamp was lit shows that a refresh puts the bare skin back over the
    // old lamp.
    source.isStereo = false;
    panel->RefreshDisplayPanel();
    EXPECT_TRUE(face.regionIsClean(lamp));
}

TEST_F(PanelTest, StationNameInBitmapLetters)
{
    const QRect strip(15, 77, 123, 7);
    source.mode = PlayerMode::ServiceListening;
    // The name mixes both cases, a digit, a sign and a space. The small b and z must come out as
    // the capital glyphs.
    source.station = "Ab 1?z";
    panel->RefreshDisplayPanel();

    // Glyphs follow each other from x = 6, y = 2 of the strip; a space leaves 5 pixels.
    EXPECT_TRUE(showsSkin(face, QRect(15 + 6, 79, 6, 5), QPoint(2, 404)));    // A
    // Each glyph moves the next one on by its own width. A is 6 wide, so B starts at 6 + 6 = 12,
    // and B is 5 wide, so the space starts at 17.
    EXPECT_TRUE(showsSkin(face, QRect(15 + 12, 79, 5, 5), QPoint(10, 404)));  // B
    EXPECT_TRUE(isBlack(face, QRect(15 + 17, 79, 5, 5)));                     // space
    EXPECT_TRUE(showsSkin(face, QRect(15 + 22, 79, 4, 5), QPoint(268, 317))); // 1
    EXPECT_TRUE(showsSkin(face, QRect(15 + 26, 79, 4, 5), QPoint(343, 317))); // ?
    EXPECT_TRUE(showsSkin(face, QRect(15 + 30, 79, 5, 5), QPoint(187, 404))); // Z
    // Z ends at 30 + 5 = 35, and from there to the strip's end the background is black in all
    // seven rows. The two rows above the letters are checked next.
    EXPECT_TRUE(isBlack(face, QRect(15 + 35, 77, 123 - 35, 7)));
    EXPECT_TRUE(isBlack(face, QRect(15, 77, 123, 2)));

    // Without a station to name, the strip must return to the skin. A black strip with no letters
    // would not do.
    source.mode = PlayerMode::Idle;
    panel->RefreshDisplayPanel();
    EXPECT_TRUE(face.regionIsClean(strip));
}

// The strip names the service's station, and a typed stream by the name it gives
// itself; a local file or an idle player leaves the clean face.
TEST_F(PanelTest, TheStripNamesWhatIsListenedTo)
{
    const QRect strip(15, 77, 123, 7);
    const QRect firstLetter(15 + 6, 79, 6, 5);
    // The order of the rows matters. Those that show a name come first, so the later ones also
    // prove that an old name is wiped, both when the name turns empty and when the mode changes.
    const struct
    {
        PlayerMode mode;
        const char* name;
        bool shown;
    } table[] = {
        {PlayerMode::ServiceListening, "Ab", true},
        {PlayerMode::UserStream, "Ab", true},
        {PlayerMode::UserStream, "", false},
        {PlayerMode::ServiceConnecting, "Ab", false},
        {PlayerMode::Idle, "Ab", false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        source.mode = row.mode;
        source.station = row.name;
        panel->RefreshDisplayPanel();
        if (row.shown)
            EXPECT_TRUE(showsSkin(face, firstLetter, QPoint(2, 404))); // A
        else
            EXPECT_TRUE(face.regionIsClean(strip));
    }
}

TEST_F(PanelTest, VeryLongStationNameStaysInItsStrip)
{
    source.mode = PlayerMode::ServiceListening;
    source.station = std::string(200, 'W');
    panel->RefreshDisplayPanel();
    EXPECT_TRUE(face.regionIsClean(QRect(138, 77, 10, 7)));
    // It ends in an ellipsis: the last letters shown are the skin's dot.
    const QRect strip = skin::kStationNameRegion.toQRect();
    const skin::StationGlyph& dot = *skin::findStationGlyph('.');
    int rightmost = -1;
    for (int x = strip.left(); x <= strip.right(); ++x)
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            if ((face.backBuffer().pixel(x, y) & 0xffffff) != 0)
                rightmost = x;
    ASSERT_GE(rightmost, 0);
    int dotColumns = 0;
    for (int x = rightmost; x > rightmost - 3 * dot.width; --x)
        for (int y = strip.top(); y <= strip.bottom(); ++y) {
            const QRgb p = face.backBuffer().pixel(x, y);
            if ((p & 0xffffff) == 0)
                continue;
            const int sx = qRed(p) + (qBlue(p) - 0x80) / 2 * 256;
            EXPECT_TRUE(sx >= dot.x && sx < dot.x + dot.width) << "column " << x << " is no dot";
            ++dotColumns;
            break;
        }
    EXPECT_GE(dotColumns, 3);
}

TEST_F(PanelTest, BitRateText)
{
    const QRect region(367, 36, 49, 12);
    struct
    {
        PlayerMode mode;
        int rate;
        const char* text; // null: nothing drawn
    } const table[] = {
        {PlayerMode::ServiceListening, 24, "low band"},
        {PlayerMode::ServiceListening, 128, "high band"},
        {PlayerMode::UserStream, 24, "24 KBPS"},
        {PlayerMode::Idle, 128, "128 KBPS"},
        {PlayerMode::Idle, 0, nullptr},
    };
    for (const auto& row : table) {
        source.mode = row.mode;
        source.rate = row.rate;
        panel->RefreshDisplayPanel();
        QImage expected = face.skinImage().copy(region);
        const QString text = row.text ? QString::fromLatin1(row.text) : QString();
        if (row.text && QFontMetrics(DisplayPanel::bitRateFont()).horizontalAdvance(text) >
                            region.width() - 2) {
            // Too wide at the full size: drawn smaller, and never cut at the left.
            const QImage drawn = face.backBuffer().copy(region);
            EXPECT_NE(drawn, expected) << row.text;
            for (int y = 0; y < region.height(); ++y)
                EXPECT_EQ(drawn.pixel(0, y), expected.pixel(0, y)) << row.text << " row " << y;
            continue;
        }
        const QImage drawn = face.backBuffer().copy(region);
        if (!row.text) {
            EXPECT_EQ(drawn, expected) << "(none)";
            continue;
        }
        // Figures and KBPS are copied from the skin's LCD glyphs, in order; the
        // service's words are set in the font, in its dark ink.
        if (text.contains(QLatin1String("KBPS"))) {
            QString copied;
            for (int x = 0; x < region.width(); ++x)
                for (int y = 0; y < region.height(); ++y) {
                    const QRgb p = drawn.pixel(x, y);
                    if (p == expected.pixel(x, y))
                        continue;
                    const int sx = qRed(p) + (qBlue(p) - 0x80) / 2 * 256;
                    const int cell = (sx - skin::kLcdGlyphLeft) / skin::kLcdGlyphAdvance;
                    ASSERT_GE(sx, skin::kLcdGlyphLeft) << row.text << " at x " << x;
                    ASSERT_LT(cell, int(skin::kLcdGlyphChars.size())) << row.text;
                    EXPECT_GE(region.top() + y, skin::kTimeDigitTop + skin::kTimeDigitHeight + 2);
                    const QChar ch = QLatin1Char(skin::kLcdGlyphChars[std::size_t(cell)]);
                    if (copied.isEmpty() || copied.back() != ch)
                        copied += ch;
                }
            EXPECT_EQ(copied, QString(text).remove(QLatin1Char(' ')));
            continue;
        }
        // Antialiased onto the glass: every pixel between the glass and the ink.
        const QRgb lcdInk = 0xff111111u;
        const auto onTheWayToInk = [&](QRgb p, QRgb glass) {
            const auto between = [](int v, int a, int b) {
                return v >= std::min(a, b) && v <= std::max(a, b);
            };
            return between(qRed(p), qRed(glass), qRed(lcdInk)) &&
                   between(qGreen(p), qGreen(glass), qGreen(lcdInk)) &&
                   between(qBlue(p), qBlue(glass), qBlue(lcdInk));
        };
        // Clear of the time figures: the two rows the region shares
        // with the time readout (and the one under the figures) keep the skin.
        int inked = 0;
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x) {
                if (drawn.pixel(x, y) == expected.pixel(x, y))
                    continue;
                ++inked;
                EXPECT_GE(region.top() + y, skin::kTimeDigitTop + skin::kTimeDigitHeight + 2)
                    << row.text << " reaches into the time figures' rows at x " << x;
                EXPECT_TRUE(onTheWayToInk(drawn.pixel(x, y), expected.pixel(x, y)))
                    << row.text << ": (" << x << "," << y << ") is not the LCD ink";
            }
        EXPECT_GT(inked, 20) << row.text;
        // Right-aligned: the last column of ink is at the region's right edge.
        int rightmost = -1;
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x)
                if (drawn.pixel(x, y) != expected.pixel(x, y))
                    rightmost = std::max(rightmost, x);
        EXPECT_GE(rightmost, region.width() - 3) << row.text;
    }
}

TEST_F(PanelTest, StartUpSweepCrossesTheLogoOnce)
{
    const QRect logo(14, 0, 106, 27);
    tick(0);   // the first tick starts the clock
    tick(350); // t / 7 = 50: slices at 70, 75, 80, 85, 90
    // Each slice is copied from 7 pixels further right in the skin, so face x = 70 reads from x =
    // 77. The three versions of the logo are stacked 27 rows apart, one slice height, at y = 168,
    // 195 and 222.
    EXPECT_TRUE(showsSkin(face, QRect(70, 0, 5, 27), QPoint(77, 222))); // outer slice
    EXPECT_TRUE(showsSkin(face, QRect(75, 0, 5, 27), QPoint(82, 195)));
    EXPECT_TRUE(showsSkin(face, QRect(80, 0, 5, 27), QPoint(87, 168))); // middle slice
    EXPECT_TRUE(showsSkin(face, QRect(90, 0, 5, 27), QPoint(97, 222)));
    // The columns from 14 to 69 lie outside the five slices and must show the plain logo, so the
    // sweep may not leave traces there.
    EXPECT_TRUE(face.regionIsClean(QRect(14, 0, 56, 27)));
    tick(650); // t = 1000: past the left edge
    EXPECT_TRUE(face.regionIsClean(logo));
    // Ten seconds go well beyond the 2160 ms from which the next test counts the animation steps,
    // so a logo that ignored the mode would be caught moving.
    tickFor(10'000); // not listening: no logo animation
    EXPECT_TRUE(face.regionIsClean(logo));
}

TEST_F(PanelTest, LogoAnimatesWhileListening)
{
    source.mode = PlayerMode::ServiceListening;
    tick(0);
    tick(1000); // the sweep is over
    // t = 2160 + 3 * 60: step 3, frame 3.
    clock.advanceMs(2160 + 180 - 1000);
    panel->DisplayTick();
    EXPECT_TRUE(showsSkin(face, QRect(14, 0, 21, 24), QPoint(144 + 21 * 5, 211)));
    // Step 14 plays frame 3 on the way back.
    clock.advanceMs(11 * 60);
    panel->DisplayTick();
    EXPECT_TRUE(showsSkin(face, QRect(14, 0, 21, 24), QPoint(144 + 21 * 5, 211)));
    // One more step moves the source by one column of 21 pixels, from x = 249 to x = 270. This
    // shows that the two equal pictures above do not come from a logo standing still.
    clock.advanceMs(60);
    panel->DisplayTick();
    EXPECT_TRUE(showsSkin(face, QRect(14, 0, 21, 24), QPoint(144 + 21 * 6, 211)));
}

// The window's timer rests while the panel says it is at rest, so that claim must
// hold: a tick taken at rest draws nothing and leaves it at rest. And a panel that
// has settled must say so, or the timer never rests.
struct RestCase
{
    const char* name;
    // Runs once on a new panel that already has its face, before the first tick. It may fill the
    // panel or change the source.
    std::function<void(DisplayPanel&, test::FakePanelSource&)> setUp;
    bool restsInTheEnd;
};

TEST_F(PanelTest, RestsOnlyWhenATickWouldChangeNothing)
{
    // The last value tells how a case ends. Things that take turns or come back keep work pending
    // for good, while things that stand alone or are used up let the panel rest.
    const RestCase cases[] = {
        {"nothing to show", [](DisplayPanel&, test::FakePanelSource&) {}, true},
        {"a lone artist", [](DisplayPanel& p, test::FakePanelSource&) { p.SetArtist("Solo"); },
         true},
        {"artist and song take turns",
         [](DisplayPanel& p, test::FakePanelSource&) {
             p.SetArtist("Duo");
             p.SetSong("Tune");
         },
         false},
        {"a headline goes after one showing",
         [](DisplayPanel& p, test::FakePanelSource&) {
             p.SetHeadline("Unable to connect to Velkari!", false);
         },
         true},
        {"a kept headline comes back",
         [](DisplayPanel& p, test::FakePanelSource&) { p.SetHeadline("Kept", true); }, false},
        {"a message that stands alone",
         [](DisplayPanel& p, test::FakePanelSource&) { p.AddPanelMessage("Standing", 0, 1); },
         true},
        {"a message shown twice, then gone",
         [](DisplayPanel& p, test::FakePanelSource&) { p.AddPanelMessage("Twice", 2, 1); }, true},
        {"two messages take turns",
         [](DisplayPanel& p, test::FakePanelSource&) {
             p.AddPanelMessage("One", 0, 1);
             p.AddPanelMessage("Two", 0, 1);
         },
         false},
        {"listening to the service",
         [](DisplayPanel&, test::FakePanelSource& s) { s.mode = PlayerMode::ServiceListening; },
         false},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own face, source and panel, so nothing is left over from the one
        // before. The clock is shared and simply runs on, which means a panel may not count on
        // starting at a particular time.
        test::FakeFace caseFace;
        test::FakePanelSource caseSource;
        DisplayPanel p(clock, caseSource, *fetcher);
        p.InitDisplayPanel(caseFace);
        c.setUp(p, caseSource);
        bool rested = false;
        // Ninety seconds at 20 ticks a second give the cases that end time to finish.
        for (int t = 0; t < 90 * 20; ++t) {
            // The claim is read before the tick it speaks about. The face is copied only when
            // there is a claim to test.
            rested = p.atRest();
            const QImage before = rested ? caseFace.backBuffer().copy() : QImage();
            const std::size_t flushes = caseFace.flushed.size();
            clock.advanceMs(50);
            p.DisplayTick();
            if (rested) {
                // Comparing pictures alone would miss a tick that draws the same pixels again, so
                // the number of flushes must stay the same too.
                ASSERT_EQ(caseFace.flushed.size(), flushes) << "a tick at rest drew, at " << t;
                ASSERT_EQ(caseFace.backBuffer(), before) << "at " << t;
                // Rest must hold from one tick to the next until something new is set. A case that
                // expects no rest therefore fails if the panel claims it at any tick, not just at
                // the last.
                ASSERT_TRUE(p.atRest()) << "a tick at rest brought work, at " << t;
            }
        }
        EXPECT_EQ(rested, c.restsInTheEnd);
    }
}

// The window's timer sleeps until the panel's next due, so that answer must never
// be late: a panel ticked only when due draws, at every 10 ms, what a panel ticked
// every 10 ms draws, listening (logo, cover zoom) and not, with ticker and messages.
TEST(PanelDue, APanelTickedOnlyWhenDueDrawsWhatOneTickedAlwaysDraws)
{
    test::ensureGuiApplication();
    QTemporaryDir dir;
    test::RecordingPrompts prompts;
    PictureFetcher fetcher(prompts, dir.path().toStdString());
    using SetUp = std::function<void(DisplayPanel&)>;
    const std::pair<const char*, SetUp> texts[] = {
        {"nothing", [](DisplayPanel&) {}},
        {"a lone artist", [](DisplayPanel& p) { p.SetArtist("Solo"); }},
        {"artist, album and song",
         [](DisplayPanel& p) {
             p.SetArtist("Trio");
             p.SetAlbum("Record");
             p.SetSong("Tune");
         }},
        {"a kept headline and a song",
         [](DisplayPanel& p) {
             p.SetHeadline("Kept", true);
             p.SetSong("Tune");
         }},
        {"messages taking turns, one of two pages",
         [](DisplayPanel& p) {
             p.AddPanelMessage("One", 0, 1);
             p.AddPanelMessage("Two\nlines\nand\na\nsecond\npage", 2, 1);
         }},
    };
    for (const PlayerMode mode : {PlayerMode::Idle, PlayerMode::ServiceListening}) {
        for (const auto& [name, setUp] : texts) {
            SCOPED_TRACE(std::string(name) +
                         (mode == PlayerMode::ServiceListening ? ", listening" : ", local"));
            test::FakeClock clock;
            // Off the whole second, so that the logo's pauses span some of the seconds.
            clock.advanceMs(930);
            test::FakeFace alwaysFace, dueFace;
            test::FakePanelSource source;
            source.mode = mode;
            DisplayPanel always(clock, source, fetcher), due(clock, source, fetcher);
            always.InitDisplayPanel(alwaysFace);
            due.InitDisplayPanel(dueFace);
            setUp(always);
            setUp(due);
            // The zoom's turn is drawn at random: the same draw for both.
            const auto tick = [](DisplayPanel& p) {
                std::srand(7);
                p.DisplayTick();
            };
            int64_t dueAt = 0;
            int dueTicks = 0, steps = 0;
            // Past the cover's first zoom, 30 s into listening, and its hold.
            for (int64_t t = 0; t < 40'000; t += 10, ++steps) {
                tick(always);
                if (t >= dueAt) {
                    tick(due);
                    ++dueTicks;
                    const DueIn next = due.nextDue();
                    dueAt = !next ? INT64_MAX : t + std::max<int64_t>(10, *next);
                }
                ASSERT_EQ(dueFace.backBuffer(), alwaysFace.backBuffer()) << "at " << t << " ms";
                clock.advanceMs(10);
            }
            EXPECT_LT(dueTicks, steps / 2) << "the ticks did not sleep";
            if (mode == PlayerMode::ServiceListening) {
                EXPECT_GT(always.cover().zoomInterval(), 60) << "the cover never zoomed";
            }
        }
    }
}

TEST(PanelBeforeInit, KeepsWhatItWasToldAndShowsItOnceInitialised)
{
    test::ensureGuiApplication();
    QTemporaryDir dir;
    test::RecordingPrompts prompts;
    test::FakeClock clock;
    test::FakePanelSource source;
    test::FakeFace face;
    PictureFetcher fetcher(prompts, dir.path().toStdString());
    DisplayPanel panel(clock, source, fetcher);
    panel.SetArtist("Early");
    // The message is queued for one showing. The tick and the refresh before the face is bound
    // must not use that showing up, or the message region would still be bare at the end.
    panel.AddPanelMessage("Queued before the window", 1, 0);
    panel.DisplayTick();
    panel.RefreshDisplayPanel();
    EXPECT_TRUE(face.flushed.empty());

    panel.InitDisplayPanel(face);
    for (int i = 0; i < 40; ++i) {
        clock.advanceMs(50);
        panel.DisplayTick();
    }
    EXPECT_EQ(panel.ticker().current(), HeadlineTicker::Artist);
    EXPECT_FALSE(face.regionIsClean(QRect(78, 25, 256, 14)));
    EXPECT_FALSE(face.regionIsClean(QRect(74, 41, 200, 36)));
}

class CoverTest : public PanelTest
{
protected:
    // The server answers /cover.jpg with a green picture.
    static void serveGreenCover(test::LoopbackHttpServer& server)
    {
        QImage green(47, 47, QImage::Format_RGB32);
        green.fill(0xff00c000);
        const auto jpeg = test::writeJpeg(green);
        server.serve("/cover.jpg", {200, "image/jpeg", std::string(jpeg.begin(), jpeg.end())});
    }
    // Ticks until the zoom state changes; returns the milliseconds that took.
    int64_t msUntilZoomLeaves(CoverArea::ZoomState state, int64_t limit = 600'000)
    {
        const int64_t start = clock.monotonicMs();
        while (panel->cover().zoomState() == state && clock.monotonicMs() - start < limit)
            tick();
        return clock.monotonicMs() - start;
    }
    const QRect kCover{18, 29, 47, 47};
};

TEST_F(CoverTest, ZoomComesAfter30Then60Then120Seconds)
{
    source.mode = PlayerMode::ServiceListening;
    tick();
    std::vector<int64_t> idleFor;
    for (int i = 0; i < 3; ++i) {
        idleFor.push_back(msUntilZoomLeaves(CoverArea::Idle));
        // If the wait ran into its limit the state is still Idle. Stopping here avoids measuring a
        // zoom that did not start.
        ASSERT_EQ(panel->cover().zoomState(), CoverArea::Growing);
        const int64_t grow = msUntilZoomLeaves(CoverArea::Growing);
        // Half the side grows as (t / 300)^3 and reaches 24 at about 866 ms. The change is seen at
        // the next tick, hence a margin of one tick.
        EXPECT_NEAR(grow, 866, 50); // until half the picture's side exceeds 23
        const int64_t hold = msUntilZoomLeaves(CoverArea::Holding);
        EXPECT_NEAR(hold, 2000, 60);
        const int64_t shrink = msUntilZoomLeaves(CoverArea::Shrinking);
        // The value falls from 27 at the start and passes 2 at about 1044 ms, where 3 - t / 600 is
        // near 1.26.
        EXPECT_NEAR(shrink, 1050, 60); // until (3 - t / 600)^3 drops below 2
    }
    // Each wait counts from the end of the previous zoom (about 3.9 s after its start).
    EXPECT_NEAR(idleFor[0], 30'000, 1'100);
    // The 60 seconds run from the start of the last zoom, but idle time is measured from its end.
    // That comes 866 + 2000 + 1050 ms later, which leaves about 56.1 s.
    EXPECT_NEAR(idleFor[1], 60'000 - 3'900, 1'100);
    EXPECT_NEAR(idleFor[2], 120'000 - 3'900, 1'100);
    EXPECT_TRUE(showsSkin(face, kCover, QPoint(239, 117))); // back to the bare cover
}

TEST_F(CoverTest, ZoomPictureGrowsFromTheMiddleAndNeverLeavesTheCoverArea)
{
    source.mode = PlayerMode::ServiceListening;
    tick();
    msUntilZoomLeaves(CoverArea::Idle);
    const int64_t start = clock.monotonicMs();
    clock.setMs(start + 600); // c = 2^3 = 8
    panel->DisplayTick();
    // The middle of the cover is (18 + 24, 29 + 24) = (42, 53). Half a side of 8 gives a square of
    // 16 pixels with its corner at (34, 45).
    EXPECT_EQ(panel->cover().lastZoomRect(), QRect(18 + 24 - 8, 29 + 24 - 8, 16, 16));

    const QImage outside = face.backBuffer();
    QImage before = outside;
    // Through the hold and the spiral, nothing is drawn outside the cover area.
    for (int i = 0; i < 100; ++i) {
        clock.advanceMs(50);
        // The cover is stepped directly because a full tick would also move the logo and other
        // parts, whose changes outside the cover area would spoil the comparison.
        panel->cover().CoverStep();
        QImage now = face.backBuffer();
        QPainter p(&now);
        // Pasting the previous cover area over the new picture undoes the changes allowed there.
        // If the result still differs from the previous picture, something was drawn outside.
        p.drawImage(kCover.topLeft(), before.copy(kCover));
        p.end();
        ASSERT_EQ(now, before) << i;
        before = face.backBuffer();
    }
    // One hundred steps make 5 seconds. The rest of the growth, the hold and the shrinking need
    // about 3.3, so the whole zoom has been watched.
    EXPECT_EQ(panel->cover().zoomState(), CoverArea::Idle);
}

TEST_F(CoverTest, NoZoomUnlessListening)
{
    source.mode = PlayerMode::UserStream;
    // Two minutes are four times the 30 s after which the first zoom starts when listening.
    tickFor(120'000);
    EXPECT_EQ(panel->cover().zoomState(), CoverArea::Idle);
}

TEST_F(CoverTest, FailedPictureBringsBackTheDefaultCover)
{
    QImage red(47, 47, QImage::Format_RGB32);
    red.fill(0xffff0000);
    panel->cover().coverBuffer().drawPicture(red);
    panel->DrawCoverArea();
    // Confirms that red is on the face, so the default cover seen later must have replaced it.
    ASSERT_EQ(face.backBuffer().pixel(30, 40), 0xffff0000);

    // The flag is raised by hand in place of a failed fetch. The tick has to act on it and set it
    // back to 0, so that one failure is handled once.
    panel->cover().coverFailed() = 1;
    tick();
    EXPECT_EQ(panel->cover().coverFailed().load(), 0);
    EXPECT_TRUE(showsSkin(face, kCover, QPoint(239, 117)));
}

// A local file shows its tag's picture, and a file without one, or no file, the
// default cover again.
TEST_F(CoverTest, ALocalFileShowsItsOwnCoverOrTheDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string audio = dir.filePath(QStringLiteral("track.mp3")).toStdString();
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(0xffff0000);
    const std::vector<uint8_t> jpeg = test::writeJpeg(red);
    panel->showFileCover(audio, std::string(jpeg.begin(), jpeg.end()));
    EXPECT_GT(qRed(face.backBuffer().pixel(30, 40)), 200);
    EXPECT_LT(qGreen(face.backBuffer().pixel(30, 40)), 60);

    panel->showFileCover(audio, "");
    EXPECT_TRUE(showsSkin(face, kCover, QPoint(239, 117))) << "nothing beside the file";
    panel->showFileCover(audio, std::string(jpeg.begin(), jpeg.end()));
    panel->showFileCover("", "");
    EXPECT_TRUE(showsSkin(face, kCover, QPoint(239, 117))) << "no file";
}

TEST_F(CoverTest, FetchedCoverShowsOnTheNextTickWhileListening)
{
    test::LoopbackHttpServer server;
    serveGreenCover(server);

    source.mode = PlayerMode::ServiceListening;
    panel->FetchCover(server.url("/cover.jpg"));
    fetcher->waitForAll();
    EXPECT_TRUE(face.regionIsClean(kCover));
    tick();
    EXPECT_EQ(panel->cover().coverReady().load(), 0);
    EXPECT_LT(std::abs(qGreen(face.backBuffer().pixel(40, 50)) - 0xc0), 6);

    // Not listening, the picture waits for the next full refresh.
    panel->ResetCover();
    source.mode = PlayerMode::Idle;
    panel->FetchCover(server.url("/cover.jpg"));
    fetcher->waitForAll();
    panel->RefreshDisplayPanel();
    tick();
    EXPECT_LT(std::abs(qGreen(face.backBuffer().pixel(40, 50)) - 0xc0), 6);
}

// Whoever watches the cover (the desktop's media controls) is told a picture is on
// its way before the download can draw it: told after, a fetch that had already
// drawn would leave it waiting for a change that never comes.
TEST_F(CoverTest, TheCoverIsAnnouncedBeforeItsDownloadCanDraw)
{
    test::LoopbackHttpServer server;
    serveGreenCover(server);
    qint64 before = 0, atAnnouncement = 0, after = 0;
    panel->cover().coverBuffer().read([&](const QImage& image) { before = image.cacheKey(); });
    panel->watchCover([] {},
                      [&] {
                          // As late as a busy machine could make it: every fetch started
                          // so far has drawn.
                          fetcher->waitForAll();
                          panel->cover().coverBuffer().read(
                              [&](const QImage& image) { atAnnouncement = image.cacheKey(); });
                      });
    source.mode = PlayerMode::ServiceListening;
    panel->FetchCover(server.url("/cover.jpg"));
    fetcher->waitForAll();
    panel->cover().coverBuffer().read([&](const QImage& image) { after = image.cacheKey(); });
    EXPECT_NE(after, before) << "the download drew nothing";
    EXPECT_EQ(atAnnouncement, before) << "the download drew before the announcement";
}

TEST_F(CoverTest, UnusableAnswerBringsBackTheDefaultCover)
{
    test::LoopbackHttpServer server;
    server.serve("/cover.jpg",
                 {404, "text/html", "<!DOCTYPE html><p>gone</p>" + std::string(300, ' ')});
    QImage red(47, 47, QImage::Format_RGB32);
    red.fill(0xffff0000);
    // Red goes into the buffer but not onto the face. Had the failed fetch left the buffer alone,
    // drawing the cover would bring up red.
    panel->cover().coverBuffer().drawPicture(red);
    source.mode = PlayerMode::ServiceListening;

    panel->FetchCover(server.url("/cover.jpg"));
    fetcher->waitForAll();
    tick();
    EXPECT_TRUE(showsSkin(face, kCover, QPoint(239, 117)));
}

} // namespace
} // namespace velkari
