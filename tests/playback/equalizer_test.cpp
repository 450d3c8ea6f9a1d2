/*
 * Checks the conversion between eight slider positions and a table of 32 bands for each of two
 * channels, in both directions, and the message that carries the table to the decoder. Positions
 * and bands have opposite signs, because a slider's top is its negative end. Several bands share a
 * slider, so a table that didn't come from sliders can't be restored from them.
 */
#include "playback/equalizer.h"

#include "support/recordingdecoder.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(Equalizer, EachSliderDrivesItsBandsOnBothChannels)
{
    // Slider i stands at -(i + 1) * 10, so its bands read (i + 1) * 10.
    const SliderPositions positions = {-10, -20, -30, -40, -50, -60, -70, -80};
    // The runs of equal values show the groups: sliders 1 and 2 drive one band each, 3 to 5 two
    // each, 6 and 7 six each, and 8 the last twelve.
    const int8_t expected[32] = {10, 20, 30, 30, 40, 40, 50, 50, 60, 60, 60, 60, 60, 60, 70, 70,
                                 70, 70, 70, 70, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80};
    const EqualizerTable table = BandTableFromSliders(positions);
    for (int band = 0; band < 32; ++band) {
        EXPECT_EQ(table[band], expected[band]) << "band " << band;
        EXPECT_EQ(table[32 + band], expected[band]) << "second channel, band " << band;
    }
}

TEST(Equalizer, TopIsPlusAHundredAndPositionsStayInRange)
{
    SliderPositions positions{};
    positions[7] = -100; // slider 8 at the top
    positions[0] = 100;  // slider 1 at the bottom
    positions[1] = 400;  // out of range: the bottom
    const EqualizerTable table = BandTableFromSliders(positions);
    // Position 400 is limited to 100 before the sign flips, so band 1 reads -100 just like band 0.
    // Band 19 is the last of slider 7 and stays 0.
    EXPECT_EQ(table[0], -100);
    EXPECT_EQ(table[1], -100);
    EXPECT_EQ(table[19], 0);
    for (int band = 20; band < 32; ++band) {
        EXPECT_EQ(table[band], 100);
        EXPECT_EQ(table[32 + band], 100);
    }
}

TEST(Equalizer, SlidersShowTheFirstBandOfTheirGroup)
{
    EqualizerTable table{};
    table[8] = 40;
    for (int band = 9; band <= 13; ++band)
        table[band] = -90; // set by someone else
    table[20] = -128;      // beyond what a slider can show
    table[1] = 100;
    // Only bands 0, 1, 2, 4, 6, 8, 14 and 20 count, so the -90s are ignored. Band 20 at -128 would
    // give 128 and is limited to 100.
    const SliderPositions positions = SlidersFromBandTable(table.data());
    EXPECT_EQ(positions, (SliderPositions{0, -100, 0, 0, 0, -40, 0, 100}));
}

TEST(Equalizer, ApplySendsTheTableOrSwitchesOff)
{
    test::RecordingDecoder decoder;
    SliderPositions positions{};
    positions[2] = 50;
    ApplyEqualizer(&decoder, true, positions);
    // Switching off still sends SetEqualizer, but without a table; the positions play no part.
    ApplyEqualizer(&decoder, false, positions);
    ApplyEqualizer(nullptr, true, positions); // no decoder: nothing happens
    ASSERT_EQ(decoder.sent.size(), 2u);
    EXPECT_EQ(decoder.sent[0].code, ControlCode::SetEqualizer);
    EXPECT_TRUE(decoder.sent[0].hasTable);
    EXPECT_EQ(decoder.sent[0].table, BandTableFromSliders(positions));
    EXPECT_EQ(decoder.sent[1].code, ControlCode::SetEqualizer);
    EXPECT_FALSE(decoder.sent[1].hasTable);
}

} // namespace
} // namespace velkari
