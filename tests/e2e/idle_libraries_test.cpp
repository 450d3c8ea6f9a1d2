// The real player, idle with its window shown, has not loaded the libraries only a
// transfer, a tag or a format beyond MPEG needs, nor a keyring client library (the secret store
// talks to the service over the bus it has), nor image format plugins (its own pictures are read as
// the formats they are): the pages a loader touches count in every player's resident memory.

#include "local_player_fixture.h"
#include "state/skinlayout.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

using namespace e2e;

using IdlePlayer = LocalPlayerTest;

TEST_F(IdlePlayer, HasNotLoadedWhatOnlyLaterWorkNeeds)
{
    const std::unique_ptr<Child> player = startPlayer();
    ASSERT_TRUE(player->started());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const XWindow& w : visibleTopLevels())
                if (w.geometry.width() == skin::kSkinWidth)
                    return true;
            return false;
        },
        20s))
        << "no player window; player output:\n"
        << player->log();

    const std::string maps = readFile("/proc/" + std::to_string(player->pid()) + "/maps");
    ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos) << "not the player's map";
    // The decoders of formats beyond MPEG come with the first file of theirs (the
    // sound server's client library itself brings libsndfile, libFLAC and libopus).
    for (const char* later :
         {"/libcurl.so", "/libssl.so", "/libcrypto.so", "/libsecret-1.so", "/libgio-2.0.so",
          "/imageformats/", "/libavformat.so", "/libavcodec.so", "/libvorbisfile.so",
          "/libopusfile.so", "/velkari-decode-"})
        EXPECT_EQ(maps.find(later), std::string::npos) << later << " is loaded at idle";
    player->stop();
}

} // namespace
} // namespace velkari
