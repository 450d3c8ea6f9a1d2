// Track tables and the weighted draw.

#include "stationworld.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

// The case tables fill these by position. Left at its defaults, a track is unrated, has no artist
// and was not played yet, and it weighs 5 in mode 0.
struct Track
{
    int producer = 0;
    int listeners = 0;
    int user = -1;
    int artist = 0;
    int lastPlayed = 0;
};

// A noRepeatWindow of 0 leaves the default window of 10 in force. Ids run from 100, so id - 100 is
// the table index.
CStation& stationWith(StationWorld& w, const std::vector<Track>& tracks, int noRepeatWindow = 0)
{
    CStation& s = w.addStation("axis", "Axis");
    s.noRepeatWindow = noRepeatWindow;
    int id = 100;
    for (const Track& t : tracks) {
        auto info = std::make_unique<TrackInfo>();
        info->trackId = id++;
        info->producerRating = t.producer;
        info->listenersRating = t.listeners;
        info->userRating = t.user;
        info->artistId = t.artist;
        info->lastPlayed = t.lastPlayed;
        s.tracks.push_back(std::move(info));
    }
    return s;
}

// The draw gives r, taken modulo the total.
void drawGives(StationWorld& w, int r)
{
    // The total must be above 0, as a remainder by zero is undefined. The case with every track
    // rated 0 therefore relies on PickTrack() not drawing at all.
    w.stations.setTrackDraw([r](int total) { return r % total; });
}

TEST(WeightTest, Cases)
{
    struct Case
    {
        const char* name;
        int mode;
        Track track;
        int counter;
        int lastArtist;
        int window;
        bool avoid;
        int expected;
    };
    // Mode 0 takes the user's rating and falls back on the producer's at -1, mode 1 takes the
    // producer's and mode 2 the listeners'. A 0 from producer or listeners counts as 5, while a
    // user's 0 in mode 0 shuts the track out. A track is in the window while counter - lastPlayed
    // is below it: with a window of 3, 50 - 48 = 2 is inside and 50 - 47 = 3 is outside.
    const Case cases[] = {
        {"repeated artist avoided", 0, {7, 0, -1, 9, 0}, 50, 9, 10, true, 0},
        {"repeated artist allowed when not avoiding", 0, {7, 0, -1, 9, 0}, 50, 9, 10, false, 7},
        {"artist 0 is never a repeat", 0, {7, 0, -1, 0, 0}, 50, 0, 10, true, 7},
        {"inside the window", 0, {7, 0, -1, 0, 48}, 50, 0, 3, true, 0},
        {"just outside the window", 0, {7, 0, -1, 0, 47}, 50, 0, 3, true, 7},
        {"never played is never in the window", 0, {7, 0, -1, 0, 0}, 2, 0, 10, true, 7},
        {"a damaged lastPlayed counts as long ago",
         0,
         {7, 0, -1, 0, INT32_MIN},
         50,
         0,
         10,
         true,
         7},
        {"listeners' rating", 2, {7, 9, 3, 0, 0}, 50, 0, 10, true, 9},
        {"listeners' rating 0 counts 5", 2, {7, 0, 3, 0, 0}, 50, 0, 10, true, 5},
        {"user's rating", 0, {7, 9, 8, 0, 0}, 50, 0, 10, true, 8},
        {"user's rating 0 leaves the track out", 0, {7, 9, 0, 0, 0}, 50, 0, 10, true, 0},
        {"unrated uses the producer", 0, {3, 9, -1, 0, 0}, 50, 0, 10, true, 3},
        {"producer's rating 0 counts 5", 0, {0, 9, -1, 0, 0}, 50, 0, 10, true, 5},
        {"producer mode ignores the user", 1, {3, 9, 8, 0, 0}, 50, 0, 10, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationWorld w;
        w.settings.ratingMode = c.mode;
        w.settings.playCounter = c.counter;
        w.settings.lastArtist = static_cast<int16_t>(c.lastArtist);
        CStation& s = stationWith(w, {c.track});
        // In the damaged case 50 - INT32_MIN does not fit in an int, so Weight() cannot settle the
        // window with a plain int subtraction.
        EXPECT_EQ(w.stations.Weight(*s.tracks[0], c.window, c.avoid), c.expected);
    }
}

TEST(PickTrackTest, Cases)
{
    struct Case
    {
        const char* name;
        std::vector<Track> tracks;
        int noRepeatWindow;
        int counter;
        int lastArtist;
        int mode;
        int draw;
        int expectedIndex;
    };
    // The draw is walked through the weights in table order. Weights 1, 2 and 3 total 6: draw 0
    // falls on index 0, draws 1 and 2 on index 1, draws 3 to 5 on index 2, and 995 % 6 = 5 gives
    // index 2. In the capped cases 11 - 10 = 1 is inside the window of 2 and 12 - 10 = 2 is
    // outside.
    const Case cases[] = {
        // Three tracks: the window of 10 becomes 2.
        {"window capped, played one plays out", {{0, 0, -1, 0, 10}, {}, {}}, 0, 11, 0, 0, 0, 1},
        {"window capped, back after two plays", {{0, 0, -1, 0, 10}, {}, {}}, 0, 12, 0, 0, 0, 0},
        {"walk in table order, first", {{1}, {2}, {3}}, 0, 1, 0, 0, 0, 0},
        {"walk in table order, middle", {{1}, {2}, {3}}, 0, 1, 0, 0, 2, 1},
        {"walk in table order, last", {{1}, {2}, {3}}, 0, 1, 0, 0, 3, 2},
        {"draw taken modulo the total", {{1}, {2}, {3}}, 0, 1, 0, 0, 995, 2},
        {"repeated artist skipped",
         {{5, 0, -1, 1}, {5, 0, -1, 1}, {5, 0, -1, 2}},
         0,
         1,
         1,
         0,
         999,
         2},
        {"only one artist: the artist rule is dropped",
         {{5, 0, -1, 1}, {5, 0, -1, 1}},
         0,
         1,
         1,
         0,
         7,
         1},
        {"everything recent: the window drops to 1",
         {{0, 0, -1, 0, 20}, {0, 0, -1, 0, 19}, {0, 0, -1, 0, 20}},
         0,
         20,
         0,
         0,
         999,
         1},
        {"every track rated 0: the first", {{5, 0, 0}, {5, 0, 0}, {5, 0, 0}}, 0, 1, 0, 0, 500, 0},
        {"a rated-0 track is never drawn", {{5, 0, 0}, {5, 0, -1}}, 0, 1, 0, 0, 0, 1},
        // Window 3 from the station, not the capped default of 5.
        {"window from the station", {{0, 0, -1, 0, 5}, {}, {}, {}, {}, {}}, 3, 8, 0, 0, 0, 0},
    };
    // When no track has weight, the rules are relaxed. With a single artist the artist rule goes,
    // the total is 10 and draw 7 falls on the second track. With all three tracks recent, only 20
    // - 19 = 1 gets past a window of 1, which leaves index 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationWorld w;
        w.settings.playCounter = c.counter;
        w.settings.lastArtist = static_cast<int16_t>(c.lastArtist);
        w.settings.ratingMode = c.mode;
        // In the last case the station's window of 3 lets the first track back in, as 8 - 5 = 3.
        // The default, capped at 5 for six tracks, would still keep it out and draw 0 would give
        // index 1.
        CStation& s = stationWith(w, c.tracks, c.noRepeatWindow);
        drawGives(w, c.draw);
        TrackInfo* chosen = w.stations.PickTrack(s);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen, s.tracks[c.expectedIndex].get());
        // PickTrack() itself stores the chosen track's artist, ready for the repeat check of the
        // next draw.
        EXPECT_EQ(w.settings.lastArtist, c.tracks[c.expectedIndex].artist);
    }
}

TEST(PickTrackTest, EveryTrackOfALargeTableCanBeDrawn)
{
    // 256 tracks of weight 5: a total of 1280, past any millisecond.
    StationWorld w;
    w.settings.playCounter = 1;
    CStation& s = stationWith(w, std::vector<Track>(256, Track{5}));
    // A fixed seed gives the same counts on each run, so the bounds below do not fail now and then
    // by chance.
    w.stations.seedTrackDraw(20261218);
    std::vector<int> drawn(256, 0);
    // 10240 draws over 256 equal tracks give 40 each on average. The counter stays at 1 and the
    // tracks have no artist, so the repeat rule does not shift the weights.
    for (int i = 0; i < 256 * 40; ++i)
        ++drawn[static_cast<std::size_t>(w.stations.PickTrack(s)->trackId - 100)];
    for (int i = 0; i < 256; ++i)
        EXPECT_GT(drawn[static_cast<std::size_t>(i)], 0) << "track " << i << " never drawn";
    // Uniform over the total: no track far from its share of 40.
    EXPECT_LT(*std::max_element(drawn.begin(), drawn.end()), 80);
}

TEST(PickTrackTest, TheSameSeedDrawsTheSameTracks)
{
    // Each run gets a fresh world, so the seed is the only difference between two sequences.
    auto sequence = [](uint32_t seed) {
        StationWorld w;
        w.settings.playCounter = 1;
        CStation& s = stationWith(w, std::vector<Track>(50, Track{5}));
        w.stations.seedTrackDraw(seed);
        std::vector<int> ids;
        for (int i = 0; i < 20; ++i)
            ids.push_back(w.stations.PickTrack(s)->trackId);
        return ids;
    };
    EXPECT_EQ(sequence(7), sequence(7));
    EXPECT_NE(sequence(7), sequence(8));
}

TEST(PickTrackTest, EmptyTableGivesNoTrackAndKeepsTheLastArtist)
{
    StationWorld w;
    w.settings.lastArtist = 4;
    CStation& s = stationWith(w, {});
    EXPECT_EQ(w.stations.PickTrack(s), nullptr);
    // Storing 0 here instead would lift the repeat rule for the next draw, as artist 0 does not
    // count as a repeat.
    EXPECT_EQ(w.settings.lastArtist, 4);
}

// --- loading a track table ----------------------------------------------------------

TEST(LoadTrackTableTest, DecodesRecords)
{
    CStation s("axis", "Axis", 0);
    std::vector<uint8_t> table;
    // The bytes are fe ff f3 2c 01, so decoding has to keep the sign of the id and split the
    // middle byte, listeners in the high half and producer in the low.
    putTrackRecord(table, -2, 15, 3, 300);
    putTrackRecord(table, 32767, 0, 15, -1);
    LoadTrackTable(s, 2, table);
    ASSERT_EQ(s.trackCount(), 2);
    EXPECT_EQ(s.tracks[0]->trackId, -2);
    EXPECT_EQ(s.tracks[0]->listenersRating, 15);
    EXPECT_EQ(s.tracks[0]->producerRating, 3);
    EXPECT_EQ(s.tracks[0]->artistId, 300);
    // The record carries no user's rating, so a newly loaded track starts at -1, unrated.
    EXPECT_EQ(s.tracks[0]->userRating, -1);
    EXPECT_EQ(s.tracks[1]->trackId, 32767);
    EXPECT_EQ(s.tracks[1]->producerRating, 15);
    EXPECT_EQ(s.tracks[1]->artistId, -1);
}

TEST(LoadTrackTableTest, CountIsBoundedByTheTableAndByTheBytes)
{
    struct Case
    {
        const char* name;
        int count;
        int records;
        int extraBytes;
        int expected;
    };
    // The number loaded is the smallest of the count, 256 and the whole 5-byte records present,
    // and at least 0. One record plus 3 bytes makes 8 bytes, which hold one whole record.
    const Case cases[] = {
        {"over 256 records", 300, 300, 0, 256},
        {"count above the records sent", 10, 3, 0, 3},
        {"a cut-off record is not read", 2, 1, 3, 1},
        {"negative count", -5, 3, 0, 0},
        {"fewer than sent", 2, 5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> table;
        for (int i = 0; i < c.records; ++i)
            putTrackRecord(table, i + 1, 1, 2, 3);
        table.resize(table.size() + static_cast<std::size_t>(c.extraBytes), 0xff);
        CStation s("axis", "Axis", 0);
        LoadTrackTable(s, c.count, table);
        ASSERT_EQ(s.trackCount(), c.expected);
        // With no track expected, the index below would be -1.
        if (c.expected > 0) {
            EXPECT_EQ(s.tracks[c.expected - 1]->trackId, c.expected);
        }
    }
}

TEST(LoadTrackTableTest, ReloadKeepsTheSlotsObjectsAndEachTrackItsOwnState)
{
    CStation s("axis", "Axis", 0);
    std::vector<uint8_t> first;
    putTrackRecord(first, 1, 1, 1, 1);
    putTrackRecord(first, 2, 1, 1, 1);
    LoadTrackTable(s, 2, first);
    for (auto& track : s.tracks) {
        track->title = "kept";
        track->userRating = 9;
        track->lastPlayed = 40;
    }
    const TrackInfo* slot0 = s.tracks[0].get();

    std::vector<uint8_t> second;
    putTrackRecord(second, 9, 4, 5, 6); // a new track in slot 0
    putTrackRecord(second, 2, 1, 1, 1); // the same track in slot 1
    LoadTrackTable(s, 2, second);
    ASSERT_EQ(s.trackCount(), 2);
    // The slot keeps its object, so a pointer to it stays valid across a reload. Its id went from
    // 1 to 9, so the title, user's rating and last play of the old track are cleared.
    EXPECT_EQ(s.tracks[0].get(), slot0);
    EXPECT_EQ(s.tracks[0]->trackId, 9);
    EXPECT_EQ(s.tracks[0]->userRating, -1);
    EXPECT_EQ(s.tracks[0]->lastPlayed, 0);
    EXPECT_EQ(s.tracks[0]->title, "");
    EXPECT_EQ(s.tracks[0]->artistId, 6);
    // Id 2 matches what the slot held before, so this track's own state survives the reload.
    EXPECT_EQ(s.tracks[1]->userRating, 9);
    EXPECT_EQ(s.tracks[1]->lastPlayed, 40);
    EXPECT_EQ(s.tracks[1]->title, "kept");
}

TEST(LoadTrackTableTest, StationInfoAppliesThePlayHistory)
{
    StationWorld w;
    // An entry holds the play counter, the track id and the user's rating. The two for track 7
    // disagree, so their order decides the result.
    w.history.entries() = {{5, 7, 8}, {9, 7, 2}, {3, 11, -1}};
    std::vector<uint8_t> table;
    putTrackRecord(table, 7, 1, 1, 1);
    putTrackRecord(table, 8, 1, 1, 1);
    putTrackRecord(table, 11, 1, 1, 1);
    // The catalogue is empty before this call, so the lookup below depends on the station being
    // added here.
    w.stations.ApplyStationInfo("axis", "Axis", 0, 0, 3, table);
    const CStation& s = *w.catalogue.FindStationByCode("axis");
    EXPECT_EQ(s.tracks[0]->lastPlayed, 9); // the last matching entry wins
    EXPECT_EQ(s.tracks[0]->userRating, 2);
    // Track 8 has no history entry and keeps the values it was loaded with.
    EXPECT_EQ(s.tracks[1]->lastPlayed, 0);
    EXPECT_EQ(s.tracks[1]->userRating, -1);
    EXPECT_EQ(s.tracks[2]->lastPlayed, 3);
}

} // namespace
} // namespace velkari::test
