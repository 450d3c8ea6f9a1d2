/*
 * Checks how the station file is read at start and written at exit, and how play history is
 * pruned, rated and applied to a station's tracks. The file tests share a fixture with one
 * temporary directory: a World is filled by hand or by reading, written out, then read back into a
 * fresh World or compared with bytes laid out by a ByteWriter. That layout is three runs in fixed
 * order, each behind an i32 count: stations, history, track list. Damaged files are built by hand
 * in the same way. The PlayHistory tests touch no files.
 */
#include "settings/mystationfile.h"

#include "state/settingsrecord.h"
#include "stations/mystation.h"
#include "stations/playhistory.h"
#include "stations/station.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"
#include "wire/bytes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace velkari {
namespace {

using test::RecordingPrompts;
using test::TempDir;

// A missing file gives an empty vector, just as an empty file does, so tests that care about the
// difference ask the file system instead.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// One station as stored: 4 + 4 + 4 + 33 = 45 bytes. The code is written as four characters with no
// terminator, so the pointer must have at least four to give.
void stationRecord(ByteWriter& w, const char* code, int32_t minutes, int32_t id,
                   const std::string& name)
{
    w.bytes(std::string_view(code, 4));
    w.i32(minutes);
    w.i32(id);
    w.fixedText(name, 33);
}

MyStationList entries(int n)
{
    MyStationList list;
    for (int i = 0; i < n; ++i)
        list.push_back({static_cast<int16_t>(100 + i), "Song " + std::to_string(i), "Artist"});
    return list;
}

struct World
{
    SettingsRecord settings{};
    StationCatalogue catalogue;
    PlayHistory history;
    MyStationList list;
};

class MyStationFileTest : public ::testing::Test
{
protected:
    std::string path() const { return dir.file(kMyStationFileName); }
    void read(World& w)
    {
        MyStationFile f(path(), prompts);
        f.ReadMyStationFile(w.catalogue, w.history, w.list, w.settings);
    }
    // The same object reads before it writes, as in a run from start to exit. The reading goes
    // into a scratch World so that it cannot add to or change the one about to be saved.
    void write(World& w, int32_t playCounter = 0)
    {
        MyStationFile f(path(), prompts);
        World scratch;
        f.ReadMyStationFile(scratch.catalogue, scratch.history, scratch.list, scratch.settings);
        f.WriteMyStationFile(w.catalogue, w.history, w.list, playCounter);
    }

    TempDir dir;
    RecordingPrompts prompts;
};

TEST_F(MyStationFileTest, AStartRemovesWhatAKilledSaveLeftOfThisFileOnly)
{
    const std::vector<uint8_t> old(500, 7);
    // The two files that go have six characters after ".tmp-"; "short" has five and stays, as does
    // a temporary that belongs to another file.
    for (const char* name : {"MyStation.dat.tmp-q1W2e3", "MyStation.dat.bad.tmp-ZZZZZZ",
                             "Other.dat.tmp-a1b2c3", "MyStation.dat.tmp-short", "cover.jpg"})
        writeFile(dir.file(name), old);
    World w;
    read(w);
    for (const char* gone : {"MyStation.dat.tmp-q1W2e3", "MyStation.dat.bad.tmp-ZZZZZZ"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(gone))) << gone;
    for (const char* kept : {"Other.dat.tmp-a1b2c3", "MyStation.dat.tmp-short", "cover.jpg"})
        EXPECT_EQ(readFile(dir.file(kept)), old) << kept;
}

TEST_F(MyStationFileTest, GoldenBytesLeaveTheMyStationStationOut)
{
    World w;
    w.catalogue.append(std::make_unique<CStation>("axis", "Axis", 0));
    w.catalogue.insertFront(std::make_unique<CStation>(kMyStationCode, kMyStationName, 0));
    auto user = std::make_unique<CStation>("plik", "Bob's", 42);
    user->listeningMinutes = 17;
    w.catalogue.append(std::move(user));
    w.history.entries().push_back({5, 100, -1});
    w.history.entries().push_back({6, -2, 9});
    w.list = {{100, "Blue", "Ann"}, {-2, "", "Zed"}};

    ByteWriter expected;
    // Three stations are in the catalogue but the count is 2: the one with kMyStationCode is
    // skipped, although it stands first.
    expected.i32(2);
    stationRecord(expected, "axis", 0, 0, "Axis");
    stationRecord(expected, "plik", 17, 42, "Bob's");
    expected.i32(2);
    // A history entry takes 8 bytes: last play, track id, rating, with -1 for no rating. The
    // commas evaluate left to right, so the fields are written in reading order.
    expected.i32(5), expected.i16(100), expected.i16(-1);
    expected.i32(6), expected.i16(-2), expected.i16(9);
    expected.i32(2);
    expected.i16(100), expected.text("Blue"), expected.text("Ann");
    expected.i16(-2), expected.text(""), expected.text("Zed");

    write(w, 6);
    EXPECT_EQ(readFile(path()), expected.data());
    EXPECT_TRUE(prompts.messageBoxes.empty());

    World back;
    read(back);
    ASSERT_EQ(back.catalogue.size(), 2);
    EXPECT_EQ(back.catalogue.stations()[1]->userStationId, 42);
    EXPECT_EQ(back.catalogue.stations()[1]->listeningMinutes, 17);
    ASSERT_EQ(back.history.entries().size(), 2u);
    EXPECT_EQ(back.history.entries()[1].trackId, -2);
    ASSERT_EQ(back.list.size(), 2u);
    EXPECT_EQ(back.list[1].artist, "Zed");
}

TEST_F(MyStationFileTest, FirstStartCreatesTheFileEmptyAndSilently)
{
    World w;
    read(w);
    EXPECT_TRUE(prompts.messageBoxes.empty());
    EXPECT_TRUE(w.catalogue.empty());
    struct stat st
    {
    };
    // readFile could not tell an empty file from a missing one. stat proves both that the file
    // exists and that not even the zero counts are written yet.
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(MyStationFileTest, AShortFileKeepsWhatWasReadAndIsRewrittenWhole)
{
    ByteWriter w;
    w.i32(3);
    stationRecord(w, "axis", 1, 0, "Axis");
    stationRecord(w, "nova", 2, 0, "Nova");
    writeFile(path(), w.data());

    World world;
    MyStationFile f(path(), prompts);
    f.ReadMyStationFile(world.catalogue, world.history, world.list, world.settings);
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{kTStatReadError});
    ASSERT_EQ(world.catalogue.size(), 2);
    EXPECT_EQ(world.catalogue.stations()[1]->name, "Nova");
    EXPECT_TRUE(world.history.entries().empty());
    EXPECT_TRUE(world.list.empty());
    EXPECT_EQ(readFile(path() + ".bad"), w.data()) << "the damaged file is kept aside";

    f.WriteMyStationFile(world.catalogue, world.history, world.list, 0);
    std::vector<uint8_t> rewritten = readFile(path());
    ByteReader r(rewritten);
    EXPECT_EQ(r.i32(), 2);
    // 4 + 90 + 4 + 4 = 102 bytes: the station count is now the 2 that were read instead of the 3
    // promised, and the empty history and list still write their zero counts.
    EXPECT_EQ(rewritten.size(), 4u + 2 * 45u + 4u + 4u);
}

TEST_F(MyStationFileTest, DamageInsideTheListStopsBeforeMakingMyStation)
{
    ByteWriter w;
    w.i32(0);
    w.i32(0);
    // Twenty whole entries would be enough to make MyStation, so the empty catalogue below can
    // only be due to the broken twenty-first.
    w.i32(21);
    for (int i = 0; i < 20; ++i) {
        w.i16(static_cast<int16_t>(i));
        w.text("t");
        w.text("a");
    }
    w.i16(20);
    w.bytes(std::string_view("no terminator"));
    writeFile(path(), w.data());

    World world;
    read(world);
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{kTStatReadError});
    EXPECT_EQ(world.list.size(), 20u);
    EXPECT_TRUE(world.catalogue.empty()) << "the MyStation step does not run after damage";
}

TEST_F(MyStationFileTest, MyStationAppearsAtTwentyEntriesNotNineteen)
{
    for (int n : {19, 20}) {
        SCOPED_TRACE(n);
        World w;
        w.catalogue.append(std::make_unique<CStation>("axis", "Axis", 0));
        w.list = entries(n);
        w.history.entries().push_back({3, 101, 8});
        write(w, 3);

        World back;
        // The minutes of MyStation come from the settings, since the station itself is left out of
        // the file, so they must be set before the reading.
        back.settings.myStationMinutes = 12;
        read(back);
        if (n == 19) {
            EXPECT_EQ(back.catalogue.size(), 1);
            continue;
        }
        ASSERT_EQ(back.catalogue.size(), 2);
        const CStation& my = *back.catalogue.stations()[0];
        EXPECT_EQ(my.code, kMyStationCode);
        EXPECT_EQ(my.name, kMyStationName);
        EXPECT_EQ(my.listeningMinutes, 12);
        ASSERT_EQ(my.trackCount(), 20);
        EXPECT_EQ(my.tracks[1]->trackId, 101);
        EXPECT_EQ(my.tracks[1]->userRating, 8) << "history applied";
        EXPECT_EQ(my.tracks[0]->producerRating, 5);
        EXPECT_EQ(my.tracks[0]->userRating, -1);
    }
}

TEST_F(MyStationFileTest, ThirtyTwoCharacterNamesRoundTripAndLongerOnesAreCut)
{
    const std::string name32(32, 'N');
    World w;
    w.catalogue.append(std::make_unique<CStation>("axis", name32, 0));
    write(w);
    std::vector<uint8_t> bytes = readFile(path());
    ASSERT_GE(bytes.size(), 4u + 45u);
    // 4 bytes of count, 12 of code, minutes and id, then 32 characters put the terminator at index
    // 48.
    EXPECT_EQ(bytes[4 + 12 + 32], 0) << "terminator in byte 32 of the name field";
    World back;
    read(back);
    EXPECT_EQ(back.catalogue.stations()[0]->name, name32);

    // A foreign file whose name field has no terminator at all.
    ByteWriter f;
    f.i32(1);
    f.bytes(std::string_view("axis"));
    f.i32(0);
    f.i32(0);
    // Raw bytes fill all 33 places, so the name must end at 32 characters instead of running on
    // into the counts that follow.
    f.bytes(std::string(33, 'X'));
    f.i32(0);
    f.i32(0);
    writeFile(path(), f.data());
    World cut;
    read(cut);
    EXPECT_EQ(cut.catalogue.stations()[0]->name, std::string(32, 'X'));
}

TEST_F(MyStationFileTest, LongMyStationTextsAreCutToTheReadBuffer)
{
    ByteWriter f;
    f.i32(0);
    f.i32(0);
    f.i32(1);
    f.i16(7);
    f.text(std::string(1000, 't'));
    f.text("artist");
    writeFile(path(), f.data());
    World w;
    read(w);
    ASSERT_EQ(w.list.size(), 1u);
    EXPECT_EQ(w.list[0].title.size(), 255u);
    // The 745 characters cut from the title must still be consumed, or the artist would be read
    // from the middle of the title.
    EXPECT_EQ(w.list[0].artist, "artist");
}

TEST_F(MyStationFileTest, AFileThatCannotBeOpenedIsReportedAtStartAndExit)
{
    std::string blocked = dir.file("blocked");
    ::mkdir(blocked.c_str(), 0755);
    // The directory exists but "sub" inside it does not, so the file can be neither opened nor
    // created, whatever rights the test runs with.
    MyStationFile f(blocked + "/sub/" + kMyStationFileName, prompts);
    World w;
    f.ReadMyStationFile(w.catalogue, w.history, w.list, w.settings);
    f.WriteMyStationFile(w.catalogue, w.history, w.list, 0);
    EXPECT_EQ(prompts.messageBoxes, (std::vector<std::string>{kTStatOpenError, kTStatOpenError}));
}

TEST(PlayHistory, PruneKeepsWhatTheLongestNoRepeatWindowReads)
{
    PlayHistory h;
    // At play counter 1000: 4 to 10 plays back (a station's default window) stays, as
    // does 254 back (the longest window a station of 256 tracks can have); 255 back
    // and more no window reads.
    h.entries() = {{996, 1, -1}, {745, 2, -1}, {1, 3, 4},    {2, 4, -1},
                   {990, 5, -1}, {746, 6, -1}, {1000, 7, -1}};
    // Track 2 at index 1 is 255 plays back and goes; 7 moves in and stays. Track 3 is 999 back but
    // has a rating of 4, which keeps it. Track 4, unrated, goes; 6 moves in and stays at 254 back.
    h.PruneHistory(1000);
    std::vector<int> ids;
    for (const auto& e : h.entries())
        ids.push_back(e.trackId);
    // 2 and 4 go; the last entry moves into each gap and is examined too.
    EXPECT_EQ(ids, (std::vector<int>{1, 7, 3, 6, 5}));
}

TEST(PlayHistory, TouchRatingAndApply)
{
    PlayHistory h;
    h.TouchHistory(10, 4);
    h.TouchHistory(11, 5);
    h.TouchHistory(10, 9);
    ASSERT_EQ(h.entries().size(), 2u);
    EXPECT_EQ(h.entries()[0].lastPlayed, 9);
    h.entries().push_back({12, 10, 3}); // a second entry for track 10
    // The entry just added came with rating 3, so the 7 found below shows that the call did not
    // stop at the first entry for track 10.
    h.SetHistoryRating(10, 7);
    h.SetHistoryRating(99, 7); // no entry is created
    EXPECT_EQ(h.entries().size(), 3u);

    CStation s("axis", "Axis", 0);
    for (int id : {10, 11, 12}) {
        auto t = std::make_unique<TrackInfo>();
        t->trackId = id;
        s.tracks.push_back(std::move(t));
    }
    h.ApplyHistory(s);
    EXPECT_EQ(s.tracks[0]->lastPlayed, 12) << "the last matching entry wins";
    EXPECT_EQ(s.tracks[0]->userRating, 7);
    EXPECT_EQ(s.tracks[1]->lastPlayed, 5);
    EXPECT_EQ(s.tracks[1]->userRating, -1);
    // The 12 above is the play number of an entry for track 10, not a track id. Track 12 has no
    // history and keeps its 0.
    EXPECT_EQ(s.tracks[2]->lastPlayed, 0);
}

} // namespace
} // namespace velkari
