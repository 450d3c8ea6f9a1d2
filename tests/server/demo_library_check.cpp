// scripts/make-demo-library, run for real and read back by the service: three
// stations of six tagged tracks, covers and banners of the sizes the player draws
// and small enough for its one read of a picture.

#include "fixtures.h"
#include "library.h"
#include "store.h"

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace velkari::server {
namespace {

using namespace test;

// Width and height from a JPEG's start-of-frame segment; {0, 0} when there is none.
std::pair<int, int> jpegSize(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return {0, 0};
    std::size_t i = 2;
    while (i + 9 < b.size() && b[i] == 0xFF) {
        const unsigned char marker = b[i + 1];
        const std::size_t length = static_cast<std::size_t>(b[i + 2] << 8 | b[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2)
            return {b[i + 7] << 8 | b[i + 8], b[i + 5] << 8 | b[i + 6]};
        i += 2 + length;
    }
    return {0, 0};
}

TEST(DemoLibrary, HasTaggedStationsWithPicturesThePlayerCanShow)
{
    TempDir dir;
    const auto lib = dir.path() / "lib";
    const std::string command = std::string("'") + VELKARI_SOURCE_DIR +
                                "/scripts/make-demo-library' --demoart '" DEMOART_PATH "' '" +
                                lib.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::string error;
    auto store = Store::open((dir.path() / "db").string(), error);
    ASSERT_TRUE(store) << error;
    LibraryScanner scanner(lib, *store);
    std::vector<std::string> warnings;
    auto library = scanner.scan(warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    ASSERT_GE(library->stations.size(), 3u);
    for (const LibraryStation& st : library->stations) {
        SCOPED_TRACE(st.code);
        EXPECT_GE(st.trackIds.size(), 6u);
        EXPECT_FALSE(st.description.empty());
        for (int32_t id : st.trackIds) {
            const LibraryTrack& t = *library->track(id);
            EXPECT_NE(t.title, t.file.stem().string()); // from the tag, not the name
            EXPECT_NE(t.artist, "Unknown artist");
            EXPECT_FALSE(t.album.empty());
            ASSERT_FALSE(t.cover.empty()) << t.file;
            EXPECT_EQ(jpegSize(t.cover), std::make_pair(47, 47));
        }
    }
    ASSERT_GE(library->banners.size(), 1u);
    for (const LibraryBanner& b : library->banners)
        EXPECT_EQ(jpegSize(b.image), std::make_pair(404, 60)) << b.image;
    ASSERT_GE(library->spots.size(), 1u);
    for (const LibrarySpot& s : library->spots)
        EXPECT_EQ(jpegSize(s.picture), std::make_pair(404, 60)) << s.picture;
}

// Long texts are fitted to the picture: shrunk, then shortened, never cut off by
// its edge. White text pixels in the last columns would be a cut letter.
TEST(DemoLibrary, PictureTextsStayInsideTheirPictures)
{
    TempDir dir;
    const auto cover = dir.path() / "cover.jpg";
    const auto banner = dir.path() / "banner.jpg";
    {
        std::ofstream jobs(dir.path() / "jobs");
        jobs << "cover\t" << cover.string()
             << "\tSmoke Rings Over The Harbour\tMira Solenne and the Late Hour Orchestra\n";
        jobs << "banner\t" << banner.string()
             << "\tHandshakes, Headlines and Everything In Between Tonight\tA subtitle that "
                "runs on and on past the right edge of any banner the player can show\n";
    }
    const std::string command =
        std::string("'" DEMOART_PATH "' < '") + (dir.path() / "jobs").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const auto whiteIn = [](const QImage& img, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += std::min({c.red(), c.green(), c.blue()}) > 200;
            }
        return n;
    };
    const QImage c(QString::fromStdString(cover.string()));
    ASSERT_EQ(c.size(), QSize(47, 47));
    EXPECT_GT(whiteIn(c, QRect(2, 34, 30, 12)), 10) << "the texts are drawn";
    EXPECT_EQ(whiteIn(c, QRect(45, 33, 2, 14)), 0) << "a letter cut by the cover's edge";
    const QImage b(QString::fromStdString(banner.string()));
    ASSERT_EQ(b.size(), QSize(404, 60));
    EXPECT_GT(whiteIn(b, QRect(12, 8, 200, 40)), 100) << "the texts are drawn";
    EXPECT_EQ(whiteIn(b, QRect(392, 8, 6, 44)), 0) << "a letter cut by the banner's frame";
}

} // namespace
} // namespace velkari::server
