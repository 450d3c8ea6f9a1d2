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
        const double healed = rig.healAfterCut(offset);
        EXPECT_GE(healed, 0) << "the player did not come back by itself";
        EXPECT_LE(healed, 15.0);
        EXPECT_GT(rig.relay().cutOff, 0);
    }
}

TEST(LossyLink, ACutOfAnyLengthIsHealedWithinALongestPauseOfItsEnd)
{
    // The player goes on trying however long the cut: it is back at most one
    // pause between attempts (30 s), plus a login and a track's start, after the
    // link returns.
    for (int cut : {60, 150, 600}) {
        SCOPED_TRACE(cut);
        ListeningRig rig(20270104, 0.0);
        const double healed = rig.healAfterCut(10, cut);
        EXPECT_GE(healed, 0) << "the player did not come back by itself";
        EXPECT_LE(healed, 30.0 + 5.0);
        EXPECT_TRUE(rig.prompts().messageBoxes.empty());
    }
}

TEST(LossyLink, SessionsHoldOrAreWonBackWithinFifteenSeconds)
{
    const struct
    {
        double loss;
        uint32_t seed;
        double seconds;
        bool losesSessions; // this seed does, at this loss
    } cases[] = {
        {0.10, 7, 180, false},
        {0.30, 3, 240, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loss);
        ListeningRig rig(c.seed, c.loss);
        rig.run(c.seconds);
        const ListeningRig::Figures f = rig.figures();
        EXPECT_GE(f.tracksStarted, 3);
        EXPECT_EQ(f.serverDrops, 0);
        EXPECT_EQ(f.reconnectsFailed, 0);
        EXPECT_LE(f.worstRecovery, 15.0);
        EXPECT_TRUE(rig.listening());
        if (c.losesSessions)
            EXPECT_GE(f.sessionsLost, 1);
        else
            EXPECT_EQ(f.sessionsLost, 0);
        // The link really was damaged in both ways.
        EXPECT_GT(rig.relay().dropped, 0);
        EXPECT_GT(rig.relay().duplicated, 0);
        EXPECT_GT(rig.relay().reordered, 0);
    }
}

TEST(LossyLink, TracksShorterThanTheServicesLeadKeepTheStationGoing)
{
    // Each track ends at the next tick, before the service's next event is in.
    ListeningRig rig(1, 0.0, 0);
    rig.run(30);
    EXPECT_GE(rig.figures().tracksStarted, 30);
    EXPECT_TRUE(rig.listening());
}

} // namespace
} // namespace velkari::server::test
