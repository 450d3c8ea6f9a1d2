#include "playback/samplegain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velkari {
namespace {

// What the engine did one sample at a time before it scaled blocks.
int16_t oneByOne(int16_t sample, float factor)
{
    const float v = float(sample) * factor;
    return int16_t(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
}

TEST(SampleGain, RoundsHalvesToEvenAndHoldsTheProductToSixteenBits)
{
    const struct
    {
        float factor;
        std::vector<int16_t> in, out;
    } cases[] = {
        {0.5f, {3, 5, -3, -5, 1, -1, 32767, -32768}, {2, 2, -2, -2, 0, -0, 16384, -16384}},
        {2.0f,
         {20000, -20000, 16383, -16384, 16384, 0, 7, -7},
         {32767, -32768, 32766, -32768, 32767, 0, 14, -14}},
        {0.0f, {32767, -32768, 1, -1, 100, -100, 5, 9}, {0, 0, 0, 0, 0, 0, 0, 0}},
        // Fewer than a vector's eight samples, then eight and one more.
        {0.5f, {3, 5, -3}, {2, 2, -2}},
        {2.0f, {1, 2, 3, 4, 5, 6, 7, 8, 30000}, {2, 4, 6, 8, 10, 12, 14, 16, 32767}},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> v = c.in;
        ScaleSamples(v.data(), v.size(), c.factor);
        EXPECT_EQ(v, c.out) << c.factor << " on " << c.in.size();
    }
}

// Every 16-bit value at gains the player sets (replay gain within +-15 dB and its
// pre-amplification), at every start and length around the vector width: the same
// as one sample at a time, and nothing past the end is touched.
TEST(SampleGain, EveryValueScalesAsOneSampleAtATimeWhereverTheBlockStartsAndEnds)
{
    std::vector<int16_t> all;
    for (int s = -32768; s <= 32767; ++s)
        all.push_back(int16_t(s));
    for (const double db : {-15.0, -6.02, -0.37, 0.01, 3.5, 9.0, 15.0}) {
        const auto factor = float(std::pow(10.0, db / 20.0));
        for (size_t start = 0; start < 4; ++start) {
            for (size_t shorter = 0; shorter < 8; ++shorter) {
                const size_t count = all.size() - 8 - shorter; // every length modulo eight
                std::vector<int16_t> v = all;
                ScaleSamples(v.data() + start, count, factor);
                size_t differing = 0;
                for (size_t i = 0; i < v.size(); ++i) {
                    const bool inside = i >= start && i < start + count;
                    const int16_t expected = inside ? oneByOne(all[i], factor) : all[i];
                    differing += v[i] != expected ? 1 : 0;
                }
                EXPECT_EQ(differing, 0U) << db << " dB from " << start << ", " << count;
            }
        }
    }
}

} // namespace
} // namespace velkari
