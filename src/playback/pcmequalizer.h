#pragma once
// The equalizer for decoded samples, for the formats whose decoders have no bands of
// their own (libmpg123 applies the table inside its synthesis; everything else comes
// here). Each run of equal bands of the table becomes one filter: the run from 0 Hz a
// low shelf, the run up to half the rate a high shelf, the others peaking filters
// over their span, so the face's eight sliders make at most eight filters a channel.
// Filters keep their state from block to block; a new table or format starts afresh.
//
// Threading: the engine thread only.

#include "playback/decoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velkari {

class PcmEqualizer
{
public:
    // Null switches it off. Band b of a channel spans b..b+1 times rate / 64 Hz, as
    // libmpg123's subbands do.
    void configure(const EqualizerTable* table, long rate, int channels);
    bool active() const { return m_active; }
    // Filters interleaved samples in place.
    void process(int16_t* samples, size_t frames);

private:
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double run(double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    bool m_active = false;
    int m_channels = 0;
    long m_rate = 0;
    EqualizerTable m_table{};
    std::array<std::vector<Biquad>, 2> m_filters; // per channel
};

} // namespace velkari
