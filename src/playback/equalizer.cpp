#include "playback/equalizer.h"

#include <algorithm>

namespace velkari {

EqualizerTable BandTableFromSliders(const SliderPositions& positions)
{
    EqualizerTable table{};
    for (std::size_t i = 0; i < kEqualizerSliders.size(); ++i) {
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
