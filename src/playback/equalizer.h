#pragma once
// The equalizer window's arithmetic: eight sliders over the decoder's 32 bands.
// Each slider drives a group of neighbouring bands, wider toward the treble, and
// both channels get the same values. A slider position runs from -100 at the top
// to +100 at the bottom, so a band's value is the negated position.
//
// Nothing is stored: the decoder keeps the equalizer for the run, and the window
// reads it back with RequestEqualizer each time it opens.

#include "playback/decoder.h"

#include <array>
#include <string>

namespace velkari {

struct EqualizerSlider
{
    int id;        // the slider control's id
    int firstBand; // of the first channel
    int lastBand;
};

inline constexpr int kEqualizerSliderCount = 8;
inline constexpr int kEqualizerRange = 100;
inline constexpr int kEqualizerEnableId = 1021;

inline constexpr std::array<EqualizerSlider, kEqualizerSliderCount> kEqualizerSliders{{
    {1049, 0, 0},
    {1023, 1, 1},
    {1024, 2, 3},
    {1025, 4, 5},
    {1026, 6, 7},
    {1027, 8, 13},
    {1028, 14, 19},
    {1029, 20, 31},
}};

constexpr bool slidersCoverEveryBandOnce()
{
    int next = 0;
    for (const EqualizerSlider& s : kEqualizerSliders) {
        if (s.firstBand != next || s.lastBand < s.firstBand)
            return false;
        next = s.lastBand + 1;
    }
    return next == 32;
}
static_assert(slidersCoverEveryBandOnce());

using SliderPositions = std::array<int, kEqualizerSliderCount>;

// The 64-byte table for the sliders: each band of a group gets the negated
// position of its slider (clamped to the range), copied to the second channel.
EqualizerTable BandTableFromSliders(const SliderPositions& positions);

// The frequencies a slider's bands cover at the common 44.1 kHz rate, in kHz
// ("1.4-2.8"): the decoder's 32 bands split the spectrum evenly.
std::string EqualizerBandLabel(const EqualizerSlider& slider);

// Where the sliders stand for a table: each shows its group's first band.
SliderPositions SlidersFromBandTable(const int8_t* table);

// The window's one action: the sliders' table when enabled, the equalizer off
// (a null table) when not.
void ApplyEqualizer(DecoderControl* decoder, bool enabled, const SliderPositions& positions);

} // namespace velkari
