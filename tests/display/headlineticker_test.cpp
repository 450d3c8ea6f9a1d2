/*
 * Drives a HeadlineTicker by hand and checks which item it holds, which phase it is in and which
 * pixels it leaves on the face. The fixture attaches the ticker to a fake face and a fake clock,
 * and time passes by moving that clock and then calling step(), so each wait is counted in clock
 * milliseconds. Slide tests compare row offsets at chosen moments with the bare part of the face.
 * Cycle tests record the order of items over many ticks, and the remaining ones look at texts,
 * clipping, clearing and ink.
 */
#include "display/displaypanel.h"
#include "display/headlineticker.h"
#include "support/fakeclock.h"
#include "support/fakeface.h"
#include "support/guiapp.h"

#include <gtest/gtest.h>
#include <vector>

namespace velkari {
namespace {

using Item = HeadlineTicker::Item;
using Phase = HeadlineTicker::Phase;

// Covers x 78 to 333 and y 25 to 38. QRect::right() and bottom() are inclusive, which matters in
// the pixel arithmetic below.
const QRect kTicker(78, 25, 256, 14);

class TickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because Qt needs a GUI application before fonts can be used.
        test::ensureGuiApplication();
        ticker.attach(face, DisplayPanel::tickerFont());
    }

    // The clock moves before the step, so the ticker sees the new time at once. One call is one
    // step however large ms is, which lets a test imitate a single late tick.
    void tick(int64_t ms = 50)
    {
        clock.advanceMs(ms);
        ticker.step();
    }

    // Ticks until the predicate holds; returns false after limitMs.
    bool tickUntil(const std::function<bool()>& done, int64_t limitMs = 60'000)
    {
        // The predicate is tested before each tick, so a condition that already holds costs no
        // time and leaves the phase untouched.
        for (int64_t t = 0; t <= limitMs; t += 50) {
            if (done())
                return true;
            tick();
        }
        return false;
    }

    // The items shown, one entry per change, over the given time.
    std::vector<Item> itemsOver(int64_t ms)
    {
        // The item current at the call is always the first entry, before any time passes. An item
        // that slides out and comes back as itself adds no entry.
        std::vector<Item> seen{ticker.current()};
        for (int64_t t = 0; t < ms; t += 50) {
            tick();
            if (ticker.current() != seen.back())
                seen.push_back(ticker.current());
        }
        return seen;
    }

    // The clock and source must stand above the ticker: members are constructed in declaration
    // order and the ticker's constructor takes both. The face, also above it, is destroyed after
    // it.
    test::FakeClock clock;
    test::FakePanelSource source;
    test::FakeFace face;
    HeadlineTicker ticker{clock, source};
};

// One expected offset: at elapsedMs after the slide began, this row of the ticker (0 at the top,
// 13 at the bottom) has offset bare pixels at its left.
struct RowAt
{
    int64_t elapsedMs;
    int row;
    int offset;
};

TEST_F(TickerTest, RowsSlideInFromTheBottomUp)
{
    ticker.SetArtist("Nobody");
    ticker.SetSong("Nothing");
    ASSERT_EQ(ticker.phase(), Phase::Shown);
    ticker.step(); // the slide begins now
    const int64_t start = clock.monotonicMs();
    ASSERT_EQ(ticker.phase(), Phase::SlidingIn);

    // At 0 ms row 13 is at 89 while row 0 is still at 167, so the bottom leads, and by 700 ms the
    // top row has arrived too.
    const RowAt table[] = {
        {0, 0, 167},   {0, 13, 89}, {300, 0, 33}, {300, 5, 23},
        {300, 13, 12}, {500, 0, 6}, {500, 13, 1}, {700, 0, 0},
    };
    for (const RowAt& r : table) {
        // Time is set from the start of the slide, not added up, so entries sharing a moment step
        // again with no time passed and must not shift the rows.
        clock.setMs(start + r.elapsedMs);
        ticker.step();
        EXPECT_EQ(ticker.rowOffsets()[size_t(r.row)], r.offset)
            << "row " << r.row << " at " << r.elapsedMs << " ms";
        // Left of the row's text the face is still bare.
        if (r.offset > 0) {
            EXPECT_TRUE(
                face.regionIsClean(QRect(kTicker.left(), kTicker.top() + r.row, r.offset, 1)));
        }
    }
    EXPECT_EQ(ticker.phase(), Phase::Showing);
    EXPECT_FALSE(face.regionIsClean(kTicker));
    EXPECT_EQ(face.flushed.back(), kTicker);
}

TEST_F(TickerTest, RowsSlideOutTopFirstAfterSixSeconds)
{
    ticker.SetArtist("Nobody");
    ticker.SetSong("Nothing");
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::Showing; }));
    const int64_t shownAt = clock.monotonicMs();
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::SlidingOut; }));
    const int64_t start = clock.monotonicMs();
    EXPECT_GE(start - shownAt, 5000); // whole seconds: between 5 and 6.05 s of ms
    EXPECT_LE(start - shownAt, 6050);

    // Here the top leads: at 1100 ms row 0 is fully out at 256, while row 13 at 226 still has 30
    // columns showing.
    const RowAt table[] = {
        {500, 0, 16}, {500, 5, 10}, {500, 13, 4}, {1100, 0, 256}, {1100, 13, 226},
    };
    for (const RowAt& r : table) {
        clock.setMs(start + r.elapsedMs);
        ticker.step();
        EXPECT_EQ(ticker.rowOffsets()[size_t(r.row)], r.offset)
            << "row " << r.row << " at " << r.elapsedMs << " ms";
        // What the row left behind is bare face again.
        EXPECT_TRUE(face.regionIsClean(
            QRect(kTicker.left(), kTicker.top() + r.row, std::min(r.offset, 256), 1)));
    }
    clock.setMs(start + 1200);
    ticker.step();
    EXPECT_EQ(ticker.phase(), Phase::SlidOut);
    EXPECT_TRUE(face.regionIsClean(kTicker));
    // The slide ends in SlidOut with the old item still current; it takes one more step to bring
    // in the next item.
    tick();
    EXPECT_EQ(ticker.current(), Item::Song);
    EXPECT_EQ(ticker.phase(), Phase::Shown);
}

TEST_F(TickerTest, LateTickFinishesTheSlideOut)
{
    ticker.SetArtist("Nobody");
    ticker.SetSong("Nothing");
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::SlidingOut; }));
    tick(3'600'000); // the machine slept for an hour
    EXPECT_EQ(ticker.phase(), Phase::SlidOut);
    // An hour in one step must stop each row at exactly the ticker's width and not run into the
    // next item.
    for (int offset : ticker.rowOffsets())
        EXPECT_EQ(offset, 256);
    EXPECT_TRUE(face.regionIsClean(kTicker));
}

TEST_F(TickerTest, LoneArtistStaysPut)
{
    ticker.SetArtist("Solo");
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::Showing; }));
    const QImage shown = face.backBuffer().copy(kTicker);
    // Proves that text was drawn; otherwise the final comparison would also pass on a blank
    // ticker.
    EXPECT_NE(shown, face.skinImage().copy(kTicker));

    // 1200 ticks of 50 ms make 60 s, far beyond the time after which an item with a successor
    // slides out.
    for (int i = 0; i < 60 * 20; ++i) {
        tick();
        ASSERT_EQ(ticker.phase(), Phase::Showing) << i;
    }
    EXPECT_EQ(ticker.current(), Item::Artist);
    EXPECT_EQ(face.backBuffer().copy(kTicker), shown);
    EXPECT_EQ(ticker.itemText(Item::Artist), "artist - Solo");
}

TEST_F(TickerTest, CycleRunsArtistSongAlbum)
{
    // The order the track information sets them in.
    ticker.SetArtist("Anna");
    ticker.SetSong("Rain");
    ticker.SetAlbum("Blue");
    const std::vector<Item> seen = itemsOver(30'000);
    const std::vector<Item> expected = {Item::Artist, Item::Song, Item::Album, Item::Artist};
    // Must be an ASSERT, since the next check reads four entries from the start.
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<Item>(seen.begin(), seen.begin() + 4), expected);
}

TEST_F(TickerTest, HeadlinePreemptsThenTheCycleResumesAndTheHeadlineIsEmptied)
{
    ticker.SetAlbum("Blue");
    ticker.SetArtist("Anna");
    ticker.SetSong("Rain");
    ASSERT_TRUE(tickUntil([&] { return ticker.current() == Item::Song; }));
    // Arrives while the song is current. The song finishes its turn, the headline follows, and the
    // cycle goes on with the album, the item after the song.
    ticker.SetHeadline("Big news", false);

    const std::vector<Item> seen = itemsOver(30'000);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<Item>(seen.begin(), seen.begin() + 4),
              (std::vector<Item>{Item::Song, Item::Headline, Item::Album, Item::Artist}));
    EXPECT_TRUE(ticker.headline().isEmpty());
}

TEST_F(TickerTest, KeptHeadlineReturnsAfterEveryShowing)
{
    ticker.SetArtist("Anna");
    ticker.SetSong("Rain");
    ticker.SetHeadline("Connecting", true);
    ASSERT_EQ(ticker.current(), Item::Artist);

    const std::vector<Item> seen = itemsOver(40'000);
    // Once the headline has come it stays, sliding out and in again.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], Item::Artist);
    EXPECT_EQ(seen[1], Item::Headline);
    // Exactly two entries in 40 s: the artist does not get a turn between showings of a kept
    // headline.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(ticker.headline(), "Connecting");

    // Emptied, it gives way and the cycle resumes after the artist.
    ticker.SetHeadline("", false);
    ASSERT_TRUE(tickUntil([&] { return ticker.current() != Item::Headline; }));
    EXPECT_EQ(ticker.current(), Item::Song);
}

TEST_F(TickerTest, KeptHeadlineAloneSlidesOutAndInAgain)
{
    ticker.SetHeadline("Connecting to Velkari . . .", true);
    int slideIns = 0;
    Phase last = ticker.phase();
    for (int i = 0; i < 20 * 20; ++i) {
        tick();
        // Counts entries into SlidingIn, not ticks spent there. The item never changes here, so
        // itemsOver could not see the repeats.
        if (ticker.phase() == Phase::SlidingIn && last != Phase::SlidingIn)
            ++slideIns;
        last = ticker.phase();
    }
    EXPECT_GE(slideIns, 3); // 20 s: in at 0, then about every 7 s
    EXPECT_EQ(ticker.current(), Item::Headline);
}

TEST_F(TickerTest, HeadlineWithOneOtherItemGivesTheItemBack)
{
    ticker.SetArtist("Anna");
    ticker.SetHeadline("News", false);
    ASSERT_TRUE(tickUntil([&] { return ticker.current() == Item::Headline; }));
    ASSERT_TRUE(tickUntil([&] { return ticker.current() == Item::Artist; }));
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::Showing; }));
    EXPECT_FALSE(face.regionIsClean(kTicker));
}

TEST_F(TickerTest, SongCarriesItsPrefixOnlyInTheService)
{
    ticker.SetSong("track01");
    const std::pair<PlayerMode, const char*> table[] = {
        {PlayerMode::Idle, "track01"},
        {PlayerMode::UserStream, "track01"},
        {PlayerMode::ServiceConnecting, "song - track01"},
        {PlayerMode::ServiceListening, "song - track01"},
    };
    for (auto [mode, text] : table) {
        // The song is set once and only the mode changes, so the prefix has to follow the mode at
        // the time itemText is called.
        source.mode = mode;
        EXPECT_EQ(ticker.itemText(Item::Song), text) << int(mode);
    }
    // The loop leaves the service mode on, and even so an empty text stays empty, without a
    // prefix.
    ticker.SetAlbum("");
    EXPECT_EQ(ticker.itemText(Item::Album), "");
}

TEST_F(TickerTest, ALongTextEndsInAnEllipsisInsideTheTicker)
{
    ticker.SetArtist("Wandering Wombats of the Western Wastes with their Whole Wide Orchestra");
    const QRect lastColumn(kTicker.right(), kTicker.top(), 1, kTicker.height());
    // Twelve columns, x 321 to 332, ending just before the last column at 333, which has to stay
    // bare. No tick is needed, as setting the artist draws the text at once.
    const QRect ellipsis(kTicker.right() - 12, kTicker.top(), 12, kTicker.height());
    EXPECT_TRUE(face.regionIsClean(lastColumn)) << "a letter is cut at the edge";
    EXPECT_FALSE(face.regionIsClean(ellipsis)) << "no ellipsis at the end";
}

TEST_F(TickerTest, ClearTickerLeavesAnEmptyTicker)
{
    ticker.SetArtist("Anna");
    ticker.SetHeadline("News", true);
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::Showing; }));
    ticker.ClearTicker();
    // Even a headline set to stay is dropped. The phases still run on with no item, so the wait
    // for Showing below ends, with nothing drawn.
    EXPECT_EQ(ticker.current(), Item::None);
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::Showing; }));
    EXPECT_TRUE(face.regionIsClean(kTicker));
    ticker.SetSong("Next");
    EXPECT_EQ(ticker.current(), Item::Song);
}

// High contrast: a new ink redraws the text that stands on the glass at once.
TEST_F(TickerTest, ANewInkRedrawsTheStandingText)
{
    // Counts pixels of exactly this colour, so blended edge pixels do not count.
    auto inked = [&](QRgb ink) {
        int n = 0;
        for (int y = kTicker.top(); y <= kTicker.bottom(); ++y)
            for (int x = kTicker.left(); x <= kTicker.right(); ++x)
                n += face.backBuffer().pixel(x, y) == ink;
        return n;
    };
    ticker.SetArtist("Anna");
    ASSERT_TRUE(tickUntil([&] { return ticker.phase() == Phase::Showing; }));
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_GT(inked(HeadlineTicker::kInk), 0);
    EXPECT_EQ(inked(blue), 0);
    // No step follows before the checks, so setInk itself must redraw; a zero count of the old ink
    // shows that the earlier letters are gone, not merely painted over in part.
    ticker.setInk(blue);
    EXPECT_GT(inked(blue), 0);
    EXPECT_EQ(inked(HeadlineTicker::kInk), 0);
}

} // namespace
} // namespace velkari
