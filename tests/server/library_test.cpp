/*
 * Builds small music folders in a temporary directory, runs the scanner over them and checks the
 * library that comes out. Pictures and tags are made on the spot by helpers, so that each odd case
 * (a false size, a cut-off file, a gap in a tag) is exact to the byte. Tag reading and cover
 * making are checked on their own first, then as parts of a scan. The scans get their store by
 * reference, and this is how ids can outlive a scanner. The scan fixtures give each test a fresh
 * folder and store, and the last one repeats its test on SQLite and PostgreSQL.
 */
#include "coverpicture.h"
#include "fixtures.h"
#include "library.h"
#include "librarywatcher.h"
#include "storetargets.h"
#include "support/jpegwriter.h"
#include "support/tagfixtures.h"
#include "support/tempdir.h"
#include "tags.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace velkari::server {
namespace {

using namespace test;

namespace vt = velkari::test;

std::string bytesOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string jpegOf(const QImage& image)
{
    return bytesOf(vt::writeJpeg(image));
}

// CRC-32 as PNG chunks carry it: the register starts as all ones, takes in each byte lowest bit
// first and is inverted at the end. Empty input gives ~0xFFFFFFFF = 0.
uint32_t crc32Of(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // One step per bit. 0 - (crc & 1) is all ones when the low bit is set and zero when not,
        // so the polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The image in a format Qt writes ("PNG", "BMP").
std::string encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // Copied by length, so the zero bytes inside a picture do not end the string early.
    return bytes.toStdString();
}

// A whole PNG whose header claims width x height; its data is of a 1 x 1 picture.
std::string pngClaiming(uint32_t width, uint32_t height)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::green);
    std::string out = encoded(one, "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ... its CRC at 29.
    const auto be = [&](std::size_t at, uint32_t v) {
        // Highest byte first, as PNG stores numbers: 60000 is 0xEA60 and is written as 00 00 EA
        // 60.
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    be(16, width);
    be(20, height);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, which end
    // at 28 just before the checksum itself. It has to be computed after both sizes are in place;
    // with a wrong one a decoder would refuse the header as damaged, and the claimed size would
    // not be what is tested.
    be(29, crc32Of(std::string_view(out).substr(12, 17)));
    return out;
}

// Tags of files as libraries hold them, read through TagLib, in UTF-8 as written.
TEST(Tags, ReadInTheirEncodingsWithGapsFilledFromVersionOne)
{
    using vt::Id3v2Form;
    // Filler in place of sound. It has no 0xFF byte, so nothing in it can look like the start of
    // an MPEG frame.
    const std::string audio(2000, '\xAB');
    const vt::TagFields unicode{
        "Caf\xC3\xA9 \xE2\x82\xAC", "\xC3\x85sa", "Album", "", "", "", "3/12"};
    // Each case is the file's bytes, the ID3v2 tag to add to them and what must be read back. The
    // version one cases also pin down its clean-up: the spaces after "Artist One  " go, and the
    // single Latin-1 byte E9 comes back as the two UTF-8 bytes C3 A9.
    struct Case
    {
        const char* name;
        std::string bytes;
        // Without a value no ID3v2 tag is added, and the form below plays no part.
        std::optional<vt::TagFields> v2;
        Id3v2Form form;
        // Fields left out of a case are expected empty. A number written as "3/12" is expected as
        // 3, the part before the slash.
        Tags expected;
    } cases[] = {
        {"v2.3 UTF-16",
         audio,
         unicode,
         Id3v2Form::V23Utf16,
         {unicode.title, unicode.artist, "Album", 3}},
        {"v2.4 UTF-8",
         audio,
         unicode,
         Id3v2Form::V24Utf8,
         {unicode.title, unicode.artist, "Album", 3}},
        {"v2.4 in other scripts",
         audio,
         vt::TagFields{"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
                       "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",
                       "\xD0\xA7\xD0\xB0\xD0\xB9"},
         Id3v2Form::V24Utf8,
         {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
          "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", "\xD0\xA7\xD0\xB0\xD0\xB9"}},
        {"v2 title, the rest from v1",
         audio + id3v1("Short", "Artist One  ", "Album"),
         vt::TagFields{"Long title from v2"},
         Id3v2Form::V24Utf8,
         {"Long title from v2", "Artist One", "Album"}},
        {"v1 only",
         audio + id3v1("T\xE9", "A", ""),
         std::nullopt,
         Id3v2Form::V24Utf8,
         {"T\xC3\xA9", "A", ""}},
        {"damaged v2 header",
         vt::damagedId3v2Header() + audio + id3v1("T", "A", "B"),
         std::nullopt,
         Id3v2Form::V24Utf8,
         {"T", "A", "B"}},
        {"no tag", audio, std::nullopt, Id3v2Form::V24Utf8, {}},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / (std::to_string(n++) + ".mp3");
        writeFile(file, c.bytes);
        // The tag is written into a file that already exists, so the bytes go to disk first; a
        // version one tag among them is at their end.
        if (c.v2) {
            ASSERT_TRUE(vt::writeId3v2Tag(file.string(), *c.v2, c.form));
        }
        // Read back from disk because c.bytes lacks the tag just added. Both ways of reading, by
        // path and from memory, then see the same bytes and must agree.
        const std::string bytes = vt::TempDir::read(file.string());
        for (const Tags& t :
             {readTags(file),
              parseTags({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()})}) {
            EXPECT_EQ(t.title, c.expected.title);
            EXPECT_EQ(t.artist, c.expected.artist);
            EXPECT_EQ(t.album, c.expected.album);
            EXPECT_EQ(t.trackNumber, c.expected.trackNumber);
            EXPECT_TRUE(t.picture.empty());
        }
    }
    // A file that is not there reads as empty tags; the caller gets no exception to handle.
    EXPECT_TRUE(readTags(dir.path() / "missing.mp3").title.empty());
}

TEST(Tags, TheFrontCoverIsChosenAndMadeIntoThePlayersCover)
{
    TempDir dir;
    const auto file = dir.path() / "t.mp3";
    writeFile(file, std::string(2000, '\xAB'));
    // Wide and large: red, green and blue thirds; the middle square is green.
    QImage wide(1500, 500, QImage::Format_RGB32);
    wide.fill(Qt::green);
    // The loop paints x from 0 to 499 red and from 1000 to 1499 blue, which leaves 500 to 999
    // green. A centred square of the full height starts at (1500 - 500) / 2 = 500, so it holds
    // green alone.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            wide.setPixel(x, y, qRgb(255, 0, 0));
            wide.setPixel(1000 + x, y, qRgb(0, 0, 255));
        }
    const std::string front = jpegOf(wide);
    ASSERT_TRUE(vt::writeId3v2Tag(file.string(), {"T"}, vt::Id3v2Form::V24Utf8, front));
    Tags t = readTags(file);
    // The picture comes out of the tag byte for byte as it went in; scaling is left to
    // playerCover.
    ASSERT_EQ(t.picture, front);

    // The tiny JPEG is 30 x 10, so its green middle is 10 x 10 and has to be enlarged to fill the
    // cover. The cases that give none must return an empty string.
    struct Case
    {
        const char* name;
        std::string picture;
        bool made;
    } cases[] = {
        {"large JPEG", front, true},
        {"PNG", encoded(wide, "PNG"), true},
        {"tiny JPEG", jpegOf(wide.scaled(30, 10)), true},
        {"progressive JPEG", bytesOf(vt::writeJpeg(wide, {.progressive = true})), true},
        {"not a picture", "GIF89a but not really", false},
        {"cut-off JPEG", front.substr(0, 20), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cover = playerCover(c.picture);
        if (!c.made) {
            EXPECT_TRUE(cover.empty());
            continue;
        }
        EXPECT_LT(cover.size(), kMaxPictureBytes);
        const QImage shown = QImage::fromData(QByteArray::fromStdString(cover), "JPG");
        ASSERT_EQ(shown.size(), QSize(47, 47));
        // Two points near opposite corners and the centre. Had the whole width been squeezed into
        // 47 pixels, each third would be about 16 wide, and x = 3 would be red and x = 43 blue.
        // The limits are loose because JPEG does not keep colours exactly.
        for (const QPoint at : {QPoint(3, 3), QPoint(23, 23), QPoint(43, 43)}) {
            const QColor px = shown.pixelColor(at);
            EXPECT_GT(px.green(), 200) << at.x();
            EXPECT_LT(px.red() + px.blue(), 120) << at.x();
        }
    }
}

// What the service cannot make a cover of is told by name, not mistaken for a
// picture, and a claimed size is not taken on trust.
TEST(Tags, APictureThatGivesNoCoverSaysWhy)
{
    // The length is given because the data has zero bytes in it: without it the string would stop
    // after 7 bytes.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          35);
    QImage green(64, 64, QImage::Format_RGB32);
    green.fill(Qt::green);
    // A sound 64 x 64 JPEG whose header is then changed to claim 60000 x 60000. At four bytes a
    // pixel that would take 14.4 GB, so the size must be judged from the header, before room is
    // made for the pixels.
    std::vector<uint8_t> vast = vt::writeJpeg(green);
    vt::patchJpegSize(vast, 60000, 60000);
    // The cut-off PNG keeps 30 bytes: the signature, the sizes at 16 to 23 and one byte of the
    // checksum. That is enough to tell what kind of picture it is, so the reason must name PNG and
    // not call it unknown.
    struct Case
    {
        const char* name;
        std::string picture;
        // A fragment to look for in the reason, so the rest of the wording can change without
        // breaking the test.
        const char* why;
    } cases[] = {
        {"GIF", gif, "GIF"},
        {"BMP", encoded(green, "BMP"), "BMP"},
        {"neither", "just some bytes", "neither JPEG nor PNG"},
        {"cut-off JPEG", jpegOf(green).substr(0, 40), "JPEG cannot be decoded"},
        {"cut-off PNG", pngClaiming(1, 1).substr(0, 30), "PNG cannot be decoded"},
        {"JPEG claiming 60000 x 60000", bytesOf(vast), "too large"},
        {"PNG claiming 60000 x 60000", pngClaiming(60000, 60000), "too large"},
        {"nothing", "", "no picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_TRUE(playerCover(c.picture, &why).empty());
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // The same PNG with its true size is a cover.
    EXPECT_FALSE(playerCover(pngClaiming(1, 1)).empty());
}

// A sample library with two stations, banners, spots and a hidden folder, written anew for each
// test. Most pictures are just a few letters of text: the scan is expected to take picture files
// by their name and place, not by decoding them.
class LibraryScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        // The store lies beside the library folder, not in it, so a scan does not come across it.
        // If it cannot be opened, the failed assertion keeps the test's body from running.
        store = Store::open((dir.path() / "db").string(), error);
        ASSERT_TRUE(store) << error;
        root = dir.path() / "lib";
        // Each setting here differs from what the scan should make of it: the code is in capitals,
        // the name has an underscore for a space, and the rating of 99 is beyond the highest, 15.
        writeFile(root / "Late Jazz" / "station.ini",
                  "# the jazz station\ncode = AXIS\nname = Late_Night Jazz\nnorepeat = 4\n"
                  "rating album/02 b.mp3 = 12\nrating album/01 a.mp3 = 99\n");
        writeFile(root / "Late Jazz" / "album" / "01 a.mp3", taggedTrack("A", "Ann", "First"));
        writeFile(root / "Late Jazz" / "album" / "02 b.mp3", taggedTrack("B", "Ann", "First"));
        writeFile(root / "Late Jazz" / "album" / "cover.jpg", "jpeg");
        writeFile(root / "Late Jazz" / "notes.txt", "not music");
        // No tag can be found in these bytes, so the title has to come from the file's name.
        writeFile(root / "plik" / "untagged.mp3", std::string(300, 'z'));
        writeFile(root / "plik" / "untagged.jpg", "own cover");
        // One byte over the limit for a picture. The banner is still listed, but the scan has to
        // warn about it.
        writeFile(root / "_banners" / "b1.jpg", std::string(kMaxPictureBytes + 1, 'j'));
        writeFile(root / "_banners" / "b1.ini", "link = http://sponsor.example/\n");
        writeFile(root / "_banners" / "b2.jpg", "j");
        writeFile(root / "_banners" / "b2.ini", "link = file:///etc/passwd\n");
        writeFile(root / "_spots" / "s.mp3", "spot");
        writeFile(root / "_spots" / "s.jpg", "liner");
        writeFile(root / ".hidden" / "x.mp3", "x");
    }

    // Members are destroyed in reverse order, so the store closes its database before this folder
    // is deleted. Keep dir declared first.
    TempDir dir;
    std::unique_ptr<Store> store;
    std::filesystem::path root;
};

TEST_F(LibraryScan, FoldersBecomeStationsAndFilesTracks)
{
    LibraryScanner scanner(root, *store);
    std::vector<std::string> warnings;
    auto lib = scanner.scan(warnings);

    // The tests below rely on the order of the lists: "Late Jazz" comes before "plik", and "01
    // a.mp3" before "02 b.mp3".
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
    // Equal names in two files share one id; a second id would split one artist or album in two.
    EXPECT_EQ(a->artistId, b->artistId);
    EXPECT_EQ(a->albumId, b->albumId);
    EXPECT_EQ(a->cover.filename(), "cover.jpg");

    // The player's own codes are never a folder's: "plik" gets another.
    const LibraryStation& other = lib->stations[1];
    EXPECT_NE(other.code, "plik");
    EXPECT_EQ(other.code.substr(0, 3), "pli");
    const LibraryTrack* untagged = lib->track(other.trackIds.at(0));
    EXPECT_EQ(untagged->title, "untagged");
    // A picture with the track's own name serves as its cover, with no cover.jpg in the folder.
    EXPECT_EQ(untagged->cover.filename(), "untagged.jpg");
    EXPECT_EQ(untagged->producerRating, kDefaultProducerRating);

    ASSERT_EQ(lib->banners.size(), 2u);
    EXPECT_EQ(lib->banners[0].link, "http://sponsor.example/");
    EXPECT_EQ(lib->banners[1].link, ""); // not a web address: the player would open it
    ASSERT_EQ(lib->spots.size(), 1u);
    EXPECT_EQ(lib->spots[0].picture.filename(), "s.jpg");

    // Looks for a fragment in any of the warnings, so neither their order nor their full wording
    // matters.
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
        // This scanner is gone at the end of the block, so the next one can know the ids only from
        // the store.
        LibraryScanner scanner(root, *store);
        auto lib = scanner.scan(warnings);
        idB = lib->station("axis")->trackIds[1];
    }
    std::filesystem::remove(root / "Late Jazz" / "album" / "01 a.mp3");
    // The new file sorts ahead of "02 b.mp3" as the removed one did, so B is still at index 1 and
    // the new track at index 0 must not have been given B's id.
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
    // Beside the library folder, not under it, so whatever is found of these files came in through
    // a link.
    const auto outside = dir.path() / "outside";
    writeFile(outside / "secret.mp3", taggedTrack("Secret", "Eve", "Out"));
    writeFile(outside / "secret.jpg", "secret picture");
    writeFile(outside / "station.ini", "code = evil\n");
    writeFile(outside / "Away" / "far.mp3", taggedTrack("Far", "Eve", "Out"));
    const auto jazz = root / "Late Jazz" / "album";
    fs::create_symlink(outside / "secret.mp3", jazz / "03 out.mp3");
    // The real cover has to go first: a link cannot be created where a file already is.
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
    // "evil" as the code would show that the linked settings were read; "pli0" is what the
    // folder's name alone gives.
    EXPECT_EQ(lib->stations[1].code, "pli0") << "the linked station.ini is not read";
    std::vector<std::string> titles;
    for (const auto& [id, t] : lib->tracks) {
        titles.push_back(t.title);
        EXPECT_NE(t.cover.filename(), "cover.jpg") << t.title;
    }
    // Sorted so that the comparison does not depend on the order in which the tracks are kept.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "untagged"}));
    EXPECT_EQ(lib->banners.size(), 2u);
    EXPECT_EQ(lib->spots.size(), 1u);
    // The library holds its root with links resolved, so the expected path is resolved too; the
    // temporary folder may itself be reached through a link.
    EXPECT_EQ(lib->root, fs::canonical(root));
}

// A picture file beside the track wins; without one the tag's picture is the cover,
// made again when the picture file goes between scans of an unchanged track.
TEST_F(LibraryScan, TheTagsPictureIsTheCoverWhenNoPictureFileIs)
{
    QImage art(300, 300, QImage::Format_RGB32);
    art.fill(Qt::darkBlue);
    const std::string jpeg = jpegOf(art);
    const auto own = root / "Own Art";
    for (const char* name : {"x.mp3", "y.mp3"}) {
        writeFile(own / name, std::string(1500, '\xAB'));
        ASSERT_TRUE(vt::writeId3v2Tag((own / name).string(), {name, "Art", "Pics", "", "", "", "7"},
                                      vt::Id3v2Form::V23Utf16, jpeg));
    }
    writeFile(own / "y.jpg", "its own file");
    LibraryScanner scanner(root, *store);
    std::vector<std::string> warnings;

    // The code "owna" is made from the folder name "Own Art". The check is an EXPECT because an
    // ASSERT returns no value and cannot be used in a lambda that returns one; at() throws if a
    // track is lacking.
    auto tracksOf = [](const Library& lib) {
        const LibraryStation* st = lib.station("owna");
        EXPECT_TRUE(st && st->trackIds.size() == 2u);
        return std::pair{lib.track(st->trackIds.at(0)), lib.track(st->trackIds.at(1))};
    };
    auto lib = scanner.scan(warnings);
    auto [x, y] = tracksOf(*lib);
    EXPECT_EQ(x->trackNumber, 7);
    // A cover has two forms: cover is the path of a picture file, coverImage the JPEG made from
    // the tag. At each stage of this test a track has just one of them.
    EXPECT_TRUE(x->cover.empty());
    ASSERT_TRUE(x->coverImage);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(*x->coverImage), "JPG").size(),
              QSize(47, 47));
    EXPECT_EQ(y->cover.filename(), "y.jpg");
    EXPECT_FALSE(y->coverImage);

    std::filesystem::remove(own / "y.jpg");
    // A picture for the whole folder now applies to both tracks, and it must also displace the
    // cover made from x's tag in the scan before.
    writeFile(own / "cover.jpg", "the folder's");
    lib = scanner.scan(warnings);
    // The pointers lead into the library they came from, so they are fetched again after each
    // scan, before anything is read through them.
    std::tie(x, y) = tracksOf(*lib);
    EXPECT_EQ(x->cover.filename(), "cover.jpg");
    EXPECT_FALSE(x->coverImage);
    // Only the picture file goes and both tracks stay as they were, so a scan that passes over
    // unchanged tracks would leave them without a cover here.
    std::filesystem::remove(own / "cover.jpg");
    lib = scanner.scan(warnings);
    std::tie(x, y) = tracksOf(*lib);
    ASSERT_TRUE(x->coverImage && y->coverImage);
    // The same JPEG was put into both tags, so the covers made from them are equal.
    EXPECT_EQ(*x->coverImage, *y->coverImage);
    EXPECT_TRUE(y->cover.empty());
}

// A tag's picture the service cannot read leaves the track without a cover,
// and the scan says so once, naming the file.
TEST_F(LibraryScan, ATagPictureThatIsNoCoverIsWarnedOfOnce)
{
    const auto own = root / "Own Art";
    writeFile(own / "g.mp3", std::string(1500, '\xAB'));
    ASSERT_TRUE(vt::writeId3v2Tag((own / "g.mp3").string(), {"G", "Art", "Pics", "", "", "", "1"},
                                  vt::Id3v2Form::V23Utf16, "GIF89a not read here"));
    LibraryScanner scanner(root, *store);
    std::vector<std::string> warnings;
    auto lib = scanner.scan(warnings);
    const LibraryStation* st = lib->station("owna");
    ASSERT_TRUE(st && st->trackIds.size() == 1u);
    EXPECT_FALSE(lib->track(st->trackIds[0])->coverImage);
    // Holds the warnings by reference, so each call counts what is in the list at that moment.
    const auto aboutIt = [&] {
        return std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
            return w.find("g.mp3") != std::string::npos && w.find("GIF") != std::string::npos;
        });
    };
    EXPECT_EQ(aboutIt(), 1) << ::testing::PrintToString(warnings);
    // Emptied so that the next count is of the second scan alone. The same scanner reads the same
    // unchanged file, and must not repeat itself.
    warnings.clear();
    scanner.scan(warnings);
    EXPECT_EQ(aboutIt(), 0) << ::testing::PrintToString(warnings);
}

TEST(StationCodes, AreMadeFromFolderNames)
{
    // Letters and digits are kept in lower case, up to four: "a-b_c d e" gives "abcd". With none
    // left the code is "stn". A code the player keeps for itself has its last character replaced
    // by a digit, so "MySn" gives "mys0" and not "mysn".
    struct Case
    {
        const char* folder;
        const char* code;
    } cases[] = {{"Jazz Lounge", "jazz"}, {"a-b_c d e", "abcd"}, {"X1", "x1"},
                 {"!!!", "stn"},          {"MySn", "mys0"},      {"plik", "pli0"}};
    for (const Case& c : cases)
        EXPECT_EQ(codeFromFolderName(c.folder), c.code) << c.folder;
}

// The kernel queues a change before the call that made it returns, so what the
// watcher takes right after each step is that step's alone.
TEST(LibraryWatcher, TellsChangesToWhatAScanReadsAndNothingElse)
{
    TempDir dir;
    const auto root = dir.path() / "lib";
    std::filesystem::create_directories(root / "Jazz" / "Side A");
    LibraryWatcher watcher(root);
    std::string problem;
    ASSERT_TRUE(watcher.watchTree(problem)) << problem;
    // The root, Jazz and Side A. They were made before the watch began, so they do not count as
    // changes.
    EXPECT_EQ(watcher.folders(), 3u);
    EXPECT_FALSE(watcher.takeChanges());

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool changed;
    };
    // The order matters: the rename needs the track from the first step, the removal needs the
    // renamed file, and Jazz goes last because earlier steps write into it.
    const Step steps[] = {
        {"a track in an inner folder", [&] { writeFile(root / "Jazz" / "Side A" / "a.mp3", "x"); },
         true},
        {"a cover", [&] { writeFile(root / "Jazz" / "cover.jpg", "x"); }, true},
        {"a station's settings", [&] { writeFile(root / "Jazz" / "station.ini", "code = jazz"); },
         true},
        {"a store's journal beside the stations",
         [&] { writeFile(root / "store.db-journal", "x"); }, false},
        {"a note in a station", [&] { writeFile(root / "Jazz" / "notes.txt", "x"); }, false},
        {"a track renamed",
         [&] {
             std::filesystem::rename(root / "Jazz" / "Side A" / "a.mp3",
                                     root / "Jazz" / "Side A" / "b.mp3");
         },
         true},
        {"a track removed", [&] { std::filesystem::remove(root / "Jazz" / "Side A" / "b.mp3"); },
         true},
        {"a new station folder", [&] { std::filesystem::create_directory(root / "Pop"); }, true},
        {"a station folder removed", [&] { std::filesystem::remove_all(root / "Jazz"); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        // Taking the changes also clears them. Otherwise the steps that expect none would still
        // see those of the steps before.
        EXPECT_EQ(watcher.takeChanges(), step.changed) << step.what;
    }

    // A folder made since is watched once the tree is walked again.
    ASSERT_TRUE(watcher.watchTree(problem)) << problem;
    EXPECT_EQ(watcher.folders(), 2u); // the root and Pop; Jazz's watches went with it
    writeFile(root / "Pop" / "a.mp3", "x");
    EXPECT_TRUE(watcher.takeChanges());
}

// Names in any script, on both engines: kept as the tags have them, one artist
// each (they used to become "????", and on PostgreSQL an accented Latin-1 name
// was refused and the track lost its artist).
class NamesAsWritten : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // An empty target means that the engine is not available here. The skip then leaves SetUp
        // before a store is opened, and the test's body does not run.
        target = engineTarget(GetParam(), dir.path(), database);
        if (target.empty())
            GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
        std::string error;
        store = Store::open(target, error);
        ASSERT_TRUE(store) << error;
    }
    // Puts a tagged file into the one station folder, World. A failed assertion leaves just this
    // helper, not the test that called it.
    void track(const std::string& file, const vt::TagFields& tags)
    {
        const auto path = dir.path() / "lib" / "World" / file;
        writeFile(path, std::string(2000, '\xAB'));
        ASSERT_TRUE(vt::writeId3v2Tag(path.string(), tags, vt::Id3v2Form::V24Utf8));
    }

    // The order of these members counts: the store is destroyed first, then the database it may be
    // connected to, then the folder.
    TempDir dir;
    std::unique_ptr<PostgresDatabase> database;
    std::string target;
    std::unique_ptr<Store> store;
};

TEST_P(NamesAsWritten, EveryNameIsKeptAndTwoArtistsStayTwo)
{
    // The first two artists have the same first six bytes and differ after them, so names that are
    // cut short or have their letters replaced would fall together as one artist.
    const vt::TagFields tags[] = {
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
         "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", "\xD0\xA7\xD0\xB0\xD0\xB9"},
        {"Caf\xC3\xA9", "\xE5\xB1\xB1\xE7\x94\xB0\xE8\x8A\xB1\xE5\xAD\x90", "One"},
        {"Nuit", "\xC3\x89milie", "Deux"},
    };
    // The files are named 0.mp3 to 2.mp3 so that the station lists them in the order of the array,
    // and index i below means the same track in both.
    for (int i = 0; i < 3; ++i)
        track(std::to_string(i) + ".mp3", tags[i]);
    LibraryScanner scanner(dir.path() / "lib", *store);
    std::vector<std::string> warnings;
    auto lib = scanner.scan(warnings);
    // Compared with an empty list, not just tested for being empty, so that a failure prints the
    // warnings.
    EXPECT_EQ(warnings, std::vector<std::string>{});
    ASSERT_EQ(lib->stations.size(), 1u);
    ASSERT_EQ(lib->stations[0].trackIds.size(), 3u);
    // Equal ids fall together in a set, so three entries at the end prove three separate artists.
    std::set<int16_t> artists;
    for (int i = 0; i < 3; ++i) {
        const LibraryTrack* t = lib->track(lib->stations[0].trackIds[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->title, tags[i].title);
        EXPECT_EQ(t->artist, tags[i].artist);
        EXPECT_EQ(t->album, tags[i].album);
        EXPECT_NE(t->artistId, 0) << tags[i].artist;
        EXPECT_EQ(lib->artists.at(t->artistId), tags[i].artist);
        artists.insert(t->artistId);
    }
    EXPECT_EQ(artists.size(), 3u);
}

// The value picks the engine and also ends the test's name, where GoogleTest allows only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, NamesAsWritten, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace velkari::server
