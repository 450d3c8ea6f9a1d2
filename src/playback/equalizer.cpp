/*
 * Turns slider positions into the decoder's table of signed band values and back, and sends the
 * table or a null pointer as the equalizer setting. Both directions clamp to the slider range and
 * negate, so a table built here gives back the clamped positions. The band labels come from the
 * same slider groups.
 */
#include "playback/equalizer.h"

#include <algorithm>
#include <cstdio>

namespace velkari {

EqualizerTable BandTableFromSliders(const SliderPositions& positions)
{
    EqualizerTable table{};
    for (std::size_t i = 0; i < kEqualizerSliders.size(); ++i) {
        // Clamping comes before the narrowing to int8_t: a position of -150 becomes -100 and is
        // stored as 100.
        const int value = -std::clamp(positions[i], -kEqualizerRange, kEqualizerRange);
        for (int band = kEqualizerSliders[i].firstBand; band <= kEqualizerSliders[i].lastBand;
             ++band)
            table[static_cast<std::size_t>(band)] = static_cast<int8_t>(value);
    }
    std::copy_n(table.begin(), 32, table.begin() + 32);
    return table;
}

SliderPositions SlidersFromBandTable(const int8_t* table)
{
    SliderPositions positions{};
    for (std::size_t i = 0; i < kEqualizerSliders.size(); ++i) {
        // A foreign table may hold -128, whose negation leaves the slider's range.
        const int value = table[kEqualizerSliders[i].firstBand];
        positions[i] = std::clamp(-value, -kEqualizerRange, kEqualizerRange);
    }
    return positions;
}

std::string EqualizerBandLabel(const EqualizerSlider& slider)
{
    constexpr double kBandKHz = 44.1 / 2 / 32;
    const auto kHz = [](double v) {
        // One decimal below 10 kHz, whole kHz above; a leading zero only for 0 itself.
        char text[16];
        if (v == 0)
            return std::string("0");
        std::snprintf(text, sizeof text, v < 9.95 ? "%.1f" : "%.0f", v);
        return std::string(text);
    };
    // lastBand is inclusive, so the upper edge is where the next band starts. Bands of about 0.689
    // kHz make 14-19 run from 9.65 to 13.78, shown as "9.6-14".
    return kHz(slider.firstBand * kBandKHz) + "-" + kHz((slider.lastBand + 1) * kBandKHz);
}

void ApplyEqualizer(DecoderControl* decoder, bool enabled, const SliderPositions& positions)
{
    if (!enabled) {
        SendControl(decoder, ControlMessage::SetEqualizer(nullptr));
        return;
    }
    const EqualizerTable table = BandTableFromSliders(positions);
    SendControl(decoder, ControlMessage::SetEqualizer(table.data()));
}

} // namespace velkari
