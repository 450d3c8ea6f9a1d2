/*
 * Checks how a replay gain in decibels is worked out from the chosen mode, the pre-amp and the
 * values tagged in a file, and how the choice survives as one line of text in a key store. The two
 * tests share nothing: the first is a table of pure calculations, the second writes, reads and
 * parses the text form.
 */
#include "playback/replaygain.h"
#include "support/memorystores.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(ReplayGain, TheGainFollowsTheModeThePreampAndThePeak)
{
    // The order is track gain, album gain, track peak, album peak.
    const ReplayGainValues both{-6.0, -8.0, 0.5, 0.9};
    const ReplayGainValues trackOnly{-6.0, std::nullopt, std::nullopt, std::nullopt};
    const ReplayGainValues none{};
    // A peak of 0.5 allows +6.02 dB before the loudest sample clips.
    const double headroom = -20.0 * std::log10(0.5);
    const struct
    {
        const char* name;
        ReplayGainChoice choice;
        ReplayGainValues values;
        // For example, track mode with +15 asks for -6 + 15 = 9 dB but is held to 6.02 by the peak
        // of 0.5. In album mode -8 + 15 = 7 dB is held to about 0.92 by the peak of 0.9.
        double db;
    } cases[] = {
        {"off", {ReplayGainMode::Off, 6.0}, both, 0.0},
        {"track", {ReplayGainMode::Track, 0.0}, both, -6.0},
        {"album", {ReplayGainMode::Album, 0.0}, both, -8.0},
        {"album without an album gain takes the track's",
         {ReplayGainMode::Album, 0.0},
         trackOnly,
         -6.0},
        {"pre-amp", {ReplayGainMode::Track, 3.5}, both, -2.5},
        {"no gain in the tag: the pre-amp does not apply", {ReplayGainMode::Track, 6.0}, none, 0.0},
        {"a pre-amp past the peak stops short of clipping",
         {ReplayGainMode::Track, 15.0},
         both,
         headroom},
        {"the album's peak goes with the album's gain",
         {ReplayGainMode::Album, 15.0},
         both,
         -20.0 * std::log10(0.9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ReplayGainDb(c.choice, c.values), c.db, 1e-9);
    }
}

TEST(ReplayGain, TheChoiceIsKeptAsTextAndBadTextGivesTheDefault)
{
    test::MemoryKeyStore keys;
    EXPECT_EQ(ReadReplayGain(keys), ReplayGainChoice{}) << "track gain, no pre-amp at first";
    const ReplayGainChoice album{ReplayGainMode::Album, -2.5};
    ASSERT_TRUE(WriteReplayGain(keys, album));
    // Pins the exact stored form, which a round trip alone would not.
    EXPECT_EQ(keys.readText(kReplayGainValue), "album -2.5");
    EXPECT_EQ(ReadReplayGain(keys), album);
    for (const char* bad : {"loud", "track", "track +99", "album x", "track 1dB"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ParseReplayGain(bad), std::nullopt);
    }
    // Unlike "track", "off" needs no number after it; its pre-amp is then 0.
    EXPECT_EQ(ParseReplayGain("off"), (ReplayGainChoice{ReplayGainMode::Off, 0.0}));
}

} // namespace
} // namespace velkari
