// The listener against the real service through a damaged link, on simulated
// time: sessions survive loss, and a cut link is healed by the player itself.

#include "listeningrig.h"

#include <gtest/gtest.h>

namespace velkari::server::test {
namespace {

TEST(LossyLink, ACutWhileATrackPlaysIsHealedWithinFifteenSecondsOfTheLinksReturn)
{
    // Twenty seconds without a link, starting at moments that take in the played
    // report at 30 s and the next track's requests at 45 s; 28 and 43 put the
    // first unanswered request at the very start of the cut.
    for (int offset : {10, 25, 28, 43}) {
        SCOPED_TRACE(offset);
        ListeningRig rig(20261218, 0.0);
        for (int i = 0; i < 20 * 30 && !rig.sounding(); ++i)
            rig.tick();
        ASSERT_TRUE(rig.sounding()) << "the first track never started";
        rig.run(offset);
        rig.setCut(true);
        rig.run(20);
        rig.setCut(false);
        const double back = rig.seconds();
        while (!(rig.listening() && rig.sounding()) && rig.seconds() - back < 30)
            rig.tick();
        EXPECT_TRUE(rig.listening() && rig.sounding()) << "the player did not come back by itself";
        EXPECT_LE(rig.seconds() - back, 15.0);
        EXPECT_GT(rig.relay().cutOff, 0);
    }
}

TEST(LossyLink, TenPercentLossEachWayLosesNoSession)
{
    ListeningRig rig(7, 0.10);
    rig.run(180);
    const ListeningRig::Figures f = rig.figures();
    EXPECT_EQ(f.sessionsLost, 0);
    EXPECT_EQ(f.serverDrops, 0);
    EXPECT_GE(f.tracksStarted, 3);
    EXPECT_GT(rig.relay().dropped, 0);
    EXPECT_GT(rig.relay().duplicated, 0);
    EXPECT_GT(rig.relay().reordered, 0);
}

TEST(LossyLink, AtThirtyPercentEachLostSessionIsWonBackWithinFifteenSeconds)
{
    ListeningRig rig(3, 0.30);
    rig.run(240);
    const ListeningRig::Figures f = rig.figures();
    EXPECT_GE(f.tracksStarted, 5);
    EXPECT_GE(f.sessionsLost, 1); // this seed does lose sessions
    EXPECT_EQ(f.reconnectsFailed, 0);
    EXPECT_LE(f.worstRecovery, 15.0);
    EXPECT_TRUE(rig.listening());
}

} // namespace
} // namespace velkari::server::test
