#pragma once
// The level meter's bars on the face: every second 50 ms tick the bars are drawn
// from the meter's levels into the back buffer and flushed. At rest the bars do
// not change, and then nothing is drawn or copied at all, so an idle player costs
// nothing here. User-interface thread only.

#include "playback/levelmeter.h"

#include <array>
#include <optional>

namespace velkari {

class SkinFace;

class CLevelMeterView
{
public:
    CLevelMeterView(SkinFace& face, LevelMeter& meter) : m_face(face), m_meter(meter) {}

    // The meter's step of the tick: the wave moves on at the bit rate that plays
    // and the bars follow it.
    void Tick(int bitRate);
    // Nothing moves: the wave rests and the face shows it as it is.
    bool atRest() const { return m_meter.atRest() && upToDate(); }

    // Every 50 ms tick; draws on every second one.
    void DrawLevelMeter();

    // How many times the bars were drawn (for the idle check in tests).
    int drawCount() const { return m_draws; }
    // The face shows the bars as the meter has them.
    bool upToDate() const { return m_shown && *m_shown == m_meter.heights(); }

private:
    SkinFace& m_face;
    LevelMeter& m_meter;
    unsigned m_drawTick = 0;
    int m_draws = 0;
    std::optional<std::array<int, LevelMeter::kBars>> m_shown;
};

} // namespace velkari
