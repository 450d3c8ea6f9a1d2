/*
 * Turns 32 band levels per channel into a short chain of second-order filters and runs 16-bit
 * samples through it. configure() merges neighbouring equal bands into runs and builds one filter
 * for each run that is not flat; process() then passes every sample through its channel's chain in
 * double precision. The two share m_filters and m_active, so process() leaves samples alone until
 * configure() has found a level to apply.
 */
#include "playback/pcmequalizer.h"

#include <algorithm>
#include <cmath>

namespace velkari {

namespace {

constexpr int kBands = 32;

} // namespace

void PcmEqualizer::configure(const EqualizerTable* table, long rate, int channels)
{
    if (!table || rate <= 0 || channels < 1 || channels > 2) {
        m_active = false;
        return;
    }
    // Rebuilding would zero each filter's z1 and z2, which can be heard as a click between blocks.
    if (m_active && *table == m_table && rate == m_rate && channels == m_channels)
        return; // the filters go on as they are
    m_table = *table;
    m_rate = rate;
    m_channels = channels;
    m_active = false;
    const double bandHz = double(rate) / (2.0 * kBands);
    for (int c = 0; c < 2; ++c) {
        std::vector<Biquad>& filters = m_filters[size_t(c)];
        filters.clear();
        const int8_t* bands = table->data() + c * kBands;
        for (int first = 0; first < kBands;) {
            int last = first;
            while (last + 1 < kBands && bands[last + 1] == bands[first])
                ++last;
            // A level is a percentage of 12 dB, so 50 gives 6 dB. The exponent below divides by
            // 40, making a the square root of the linear gain.
            const double db = double(bands[first]) * 12.0 / 100.0;
            if (db != 0.0) {
                const double lo = first * bandHz;
                const double hi = (last + 1) * bandHz;
                const double a = std::pow(10.0, db / 40.0);
                Biquad f;
                double a0 = 1;
                if (first == 0 && last == kBands - 1) {
                    f.b0 = a * a; // one gain over the whole range
                } else if (first == 0 || last == kBands - 1) {
                    // Shelves with their corner at the run's inner edge (slope 1).
                    const double w = 2.0 * M_PI * (first == 0 ? hi : lo) / double(rate);
                    const double cw = std::cos(w);
                    const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
                    const double s = 2.0 * std::sqrt(a) * alpha;
                    const double sign = first == 0 ? 1.0 : -1.0;
                    f.b0 = a * ((a + 1) - sign * (a - 1) * cw + s);
                    f.b1 = sign * 2 * a * ((a - 1) - sign * (a + 1) * cw);
                    f.b2 = a * ((a + 1) - sign * (a - 1) * cw - s);
                    a0 = (a + 1) + sign * (a - 1) * cw + s;
                    f.a1 = -sign * 2 * ((a - 1) + sign * (a + 1) * cw);
                    f.a2 = (a + 1) + sign * (a - 1) * cw - s;
                } else {
                    // The centre is the geometric mean of the edges. Bands 4 to 7 at 44100 Hz span
                    // about 2756 to 5512 Hz, giving f0 near 3898 Hz and q near 1.41.
                    const double f0 = std::sqrt(lo * hi);
                    const double q = f0 / (hi - lo);
                    const double w = 2.0 * M_PI * f0 / double(rate);
                    const double alpha = std::sin(w) / (2.0 * q);
                    f.b0 = 1 + alpha * a;
                    f.b1 = -2 * std::cos(w);
                    f.b2 = 1 - alpha * a;
                    a0 = 1 + alpha / a;
                    f.a1 = -2 * std::cos(w);
                    f.a2 = 1 - alpha / a;
                }
                // Biquad::run() has no a0 term, so the other coefficients are scaled to make it 1.
                f.b0 /= a0;
                f.b1 /= a0;
                f.b2 /= a0;
                f.a1 /= a0;
                f.a2 /= a0;
                filters.push_back(f);
            }
            first = last + 1;
        }
        m_active = m_active || !filters.empty();
    }
}

void PcmEqualizer::process(int16_t* samples, size_t frames)
{
    if (!m_active)
        return;
    for (int c = 0; c < m_channels; ++c) {
        std::vector<Biquad>& filters = m_filters[size_t(c)];
        if (filters.empty())
            continue;
        for (size_t i = 0; i < frames; ++i) {
            int16_t& s = samples[i * size_t(m_channels) + size_t(c)];
            double x = s;
            for (Biquad& f : filters)
                x = f.run(x);
            // A boost can exceed 16 bits; clamping before the narrowing keeps a peak from wrapping
            // to the opposite sign.
            s = int16_t(std::lrint(std::clamp(x, -32768.0, 32767.0)));
        }
    }
}

} // namespace velkari
