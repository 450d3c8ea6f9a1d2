// scripts/make-demo-library, run for real and read back by the service: three
// stations of six tagged tracks, covers and banners of the sizes the player draws
// and small enough for its one read of a picture.

#include "fixtures.h"
#include "library.h"
#include "store.h"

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

} // namespace
} // namespace velkari::server
