#pragma once
// The level meter's bars on the face: the wave steps every 50 ms and every second
// step the bars are drawn from the meter's levels into the back buffer and
// flushed. At rest the bars do not change, and then nothing is drawn or copied at
// all, so an idle player costs nothing here. User-interface thread only.

#include "playback/levelmeter.h"

#include <array>
#include <cstdint>
#include <optional>

namespace velkari {

class SkinFace;

class CLevelMeterView
{
public:
    CLevelMeterView(SkinFace& face, LevelMeter& meter) : m_face(face), m_meter(meter) {}

    // The meter's step of the tick, at the bit rate that plays: the wave's 50 ms
    // steps that passed since the last (two at most, a frame's worth), each drawn
    // as DrawLevelMeter draws it. A tick that comes between steps steps nothing,
    // so the wave keeps its pace whether the window ticks every 50 ms or only
    // when nextDue asks.
    void Tick(int bitRate, int64_t nowMs);
    // When the next frame of the bars is due: none while the meter rests and the
    // face shows it.
    std::optional<int64_t> nextDue(int64_t nowMs) const;
    // Nothing moves: the wave rests and the face shows it as it is.
    bool atRest() const { return m_meter.atRest() && upToDate(); }

    // One 50 ms step of the drawing: the bars on every second call.
    void DrawLevelMeter();

    // How many times the bars were drawn (for the idle check in tests).
    int drawCount() const { return m_draws; }
    // The face shows the bars as the meter has them.
    bool upToDate() const { return m_shown && *m_shown == m_meter.heights(); }

private:
    static constexpr int64_t kStepMs = 50;

    SkinFace& m_face;
    LevelMeter& m_meter;
    unsigned m_drawTick = 0;
    bool m_stepping = false; // since the meter last moved out of rest
    int64_t m_lastStepMs = 0;
    int m_draws = 0;
    std::optional<std::array<int, LevelMeter::kBars>> m_shown;
};

} // namespace velkari
