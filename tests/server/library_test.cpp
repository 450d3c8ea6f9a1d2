#include "fixtures.h"
#include "id3.h"
#include "library.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velkari::server {
namespace {

using namespace test;

std::span<const unsigned char> bytesOf(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(Id3, ReadsVersionTwoTagsInTheirEncodings)
{
    // v2.4 frame: syncsafe size, UTF-8 text (encoding 3).
    std::string utf8Body = std::string("\x03") + "Caf\xC3\xA9 \xE2\x82\xAC";
    std::string v24 = "TIT2" + std::string("\0\0\0", 3) + static_cast<char>(utf8Body.size()) +
                      std::string(2, '\0') + utf8Body;
    // UTF-16 with a little-endian byte order mark (encoding 1).
    std::string utf16Body = std::string("\x01\xFF\xFE"
                                        "A\0b\0",
                                        7);
    std::string v23 = "TPE1" + std::string("\0\0\0", 3) + static_cast<char>(utf16Body.size()) +
                      std::string(2, '\0') + utf16Body;
    // v2.2: three-letter ids, three-byte sizes.
    std::string v22 = std::string("TAL\0\0\x05", 6) + std::string("\0Disc", 5);

    struct Case
    {
        const char* name;
        std::string tag;
        Tags expected;
    } cases[] = {
        {"v2.4 UTF-8, outside Latin-1 becomes ?", id3v2(4, v24), {"Caf\xE9 ?", "", ""}},
        {"v2.3 UTF-16", id3v2(3, v23), {"", "Ab", ""}},
        {"v2.2", id3v2(2, v22), {"", "", "Disc"}},
        {"v2.3 Latin-1 frames",
         id3v2(3, frame23("TIT2", "T") + frame23("TALB", "Al")),
         {"T", "", "Al"}},
        {"frame larger than the tag", id3v2(3, frame23("TIT2", "Title").substr(0, 12)), {}},
        {"not a tag", "XYZ\x03\0\0\0\0\0\x10", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tags t = parseId3v2(bytesOf(c.tag));
        EXPECT_EQ(t.title, c.expected.title);
        EXPECT_EQ(t.artist, c.expected.artist);
        EXPECT_EQ(t.album, c.expected.album);
    }
}

TEST(Id3, FillsGapsFromAVersionOneTag)
{
    TempDir dir;
    const auto file = dir.path() / "t.mp3";
    writeFile(file, id3v2(3, frame23("TIT2", "Long title from v2")) + std::string(500, 'x') +
                        id3v1("Short", "Artist One  ", "Album"));
    Tags t = readTags(file);
    EXPECT_EQ(t.title, "Long title from v2");
    EXPECT_EQ(t.artist, "Artist One");
    EXPECT_EQ(t.album, "Album");
}

class LibraryScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        store = Store::open((dir.path() / "db").string(), error);
        ASSERT_TRUE(store) << error;
        root = dir.path() / "lib";
        writeFile(root / "Late Jazz" / "station.ini",
                  "# the jazz station\ncode = AXIS\nname = Late_Night Jazz\nnorepeat = 4\n"
                  "rating album/02 b.mp3 = 12\nrating album/01 a.mp3 = 99\n");
        writeFile(root / "Late Jazz" / "album" / "01 a.mp3", taggedTrack("A", "Ann", "First"));
        writeFile(root / "Late Jazz" / "album" / "02 b.mp3", taggedTrack("B", "Ann", "First"));
        writeFile(root / "Late Jazz" / "album" / "cover.jpg", "jpeg");
        writeFile(root / "Late Jazz" / "notes.txt", "not music");
        writeFile(root / "plik" / "untagged.mp3", std::string(300, 'z'));
        writeFile(root / "plik" / "untagged.jpg", "own cover");
        writeFile(root / "_banners" / "b1.jpg", std::string(kMaxPictureBytes + 1, 'j'));
        writeFile(root / "_banners" / "b1.ini", "link = http://sponsor.example/\n");
        writeFile(root / "_banners" / "b2.jpg", "j");
        writeFile(root / "_banners" / "b2.ini", "link = file:///etc/passwd\n");
        writeFile(root / "_spots" / "s.mp3", "spot");
        writeFile(root / "_spots" / "s.jpg", "liner");
        writeFile(root / ".hidden" / "x.mp3", "x");
    }

    TempDir dir;
    std::unique_ptr<Store> store;
    std::filesystem::path root;
};

TEST_F(LibraryScan, FoldersBecomeStationsAndFilesTracks)
{
    LibraryScanner scanner(root, *store);
    std::vector<std::string> warnings;
    auto lib = scanner.scan(warnings);

    ASSERT_EQ(lib->stations.size(), 2u);
    const LibraryStation& jazz = lib->stations[0];
    EXPECT_EQ(jazz.code, "axis");
    EXPECT_EQ(jazz.name, "Late Night Jazz");
    EXPECT_EQ(jazz.noRepeatWindow, 4);
    ASSERT_EQ(jazz.trackIds.size(), 2u);
    const LibraryTrack* a = lib->track(jazz.trackIds[0]);
    const LibraryTrack* b = lib->track(jazz.trackIds[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->title, "A");
    EXPECT_EQ(a->artist, "Ann");
    EXPECT_EQ(a->producerRating, 15); // clamped
    EXPECT_EQ(b->producerRating, 12);
    EXPECT_EQ(a->artistId, b->artistId);
    EXPECT_EQ(a->albumId, b->albumId);
    EXPECT_EQ(a->cover.filename(), "cover.jpg");

    // The player's own codes are never a folder's: "plik" gets another.
    const LibraryStation& other = lib->stations[1];
    EXPECT_NE(other.code, "plik");
    EXPECT_EQ(other.code.substr(0, 3), "pli");
    const LibraryTrack* untagged = lib->track(other.trackIds.at(0));
    EXPECT_EQ(untagged->title, "untagged");
    EXPECT_EQ(untagged->cover.filename(), "untagged.jpg");
    EXPECT_EQ(untagged->producerRating, kDefaultProducerRating);

    ASSERT_EQ(lib->banners.size(), 2u);
    EXPECT_EQ(lib->banners[0].link, "http://sponsor.example/");
    EXPECT_EQ(lib->banners[1].link, ""); // not a web address: the player would open it
    ASSERT_EQ(lib->spots.size(), 1u);
    EXPECT_EQ(lib->spots[0].picture.filename(), "s.jpg");

    auto mentions = [&](const std::string& what) {
        for (const std::string& w : warnings)
            if (w.find(what) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(mentions("b1.jpg is"));
    EXPECT_TRUE(mentions("b2.ini"));
}

TEST_F(LibraryScan, IdsStayWithTheirFilesAcrossRescans)
{
    std::vector<std::string> warnings;
    int32_t idB = 0;
    {
        LibraryScanner scanner(root, *store);
        auto lib = scanner.scan(warnings);
        idB = lib->station("axis")->trackIds[1];
    }
    std::filesystem::remove(root / "Late Jazz" / "album" / "01 a.mp3");
    writeFile(root / "Late Jazz" / "album" / "00 new.mp3", taggedTrack("New", "Nu", "X"));
    LibraryScanner scanner(root, *store);
    auto lib = scanner.scan(warnings);
    const LibraryStation* jazz = lib->station("axis");
    ASSERT_EQ(jazz->trackIds.size(), 2u);
    EXPECT_EQ(lib->track(jazz->trackIds[1])->title, "B");
    EXPECT_EQ(jazz->trackIds[1], idB);
    EXPECT_NE(jazz->trackIds[0], idB);

    std::filesystem::remove_all(root / "plik");
    EXPECT_EQ(scanner.scan(warnings)->stations.size(), 1u);
}

TEST_F(LibraryScan, LinksOutOfTheLibraryAreLeftOut)
{
    namespace fs = std::filesystem;
    const auto outside = dir.path() / "outside";
    writeFile(outside / "secret.mp3", taggedTrack("Secret", "Eve", "Out"));
    writeFile(outside / "secret.jpg", "secret picture");
    writeFile(outside / "station.ini", "code = evil\n");
    writeFile(outside / "Away" / "far.mp3", taggedTrack("Far", "Eve", "Out"));
    const auto jazz = root / "Late Jazz" / "album";
    fs::create_symlink(outside / "secret.mp3", jazz / "03 out.mp3");
    fs::remove(jazz / "cover.jpg");
    fs::create_symlink(outside / "secret.jpg", jazz / "cover.jpg");
    fs::create_symlink(outside / "Away", root / "Away");
    fs::create_symlink(outside / "station.ini", root / "plik" / "station.ini");
    fs::create_symlink(outside / "secret.jpg", root / "_banners" / "b3.jpg");
    fs::create_symlink(outside / "secret.mp3", root / "_spots" / "t.mp3");

    LibraryScanner scanner(root, *store);
    std::vector<std::string> warnings;
    auto lib = scanner.scan(warnings);
    ASSERT_EQ(lib->stations.size(), 2u) << "the linked folder is no station";
    EXPECT_EQ(lib->stations[1].code, "pli0") << "the linked station.ini is not read";
    std::vector<std::string> titles;
    for (const auto& [id, t] : lib->tracks) {
        titles.push_back(t.title);
        EXPECT_NE(t.cover.filename(), "cover.jpg") << t.title;
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "untagged"}));
    EXPECT_EQ(lib->banners.size(), 2u);
    EXPECT_EQ(lib->spots.size(), 1u);
    EXPECT_EQ(lib->root, fs::canonical(root));
}

TEST(StationCodes, AreMadeFromFolderNames)
{
    struct Case
    {
        const char* folder;
        const char* code;
    } cases[] = {{"Jazz Lounge", "jazz"}, {"a-b_c d e", "abcd"}, {"X1", "x1"},
                 {"!!!", "stn"},          {"MySn", "mys0"},      {"plik", "pli0"}};
    for (const Case& c : cases)
        EXPECT_EQ(codeFromFolderName(c.folder), c.code) << c.folder;
}

} // namespace
} // namespace velkari::server
