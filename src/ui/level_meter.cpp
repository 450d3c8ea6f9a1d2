#include "ui/level_meter.h"

#include "platform/clock.h"
#include "state/skinlayout.h"
#include "ui/skin_face.h"

#include <algorithm>

namespace velkari {

using namespace skin;

void CLevelMeterView::DrawLevelMeter()
{
    if (++m_drawTick % 2u != 0)
        return;
    const std::array<int, LevelMeter::kBars> heights = m_meter.heights();
    // Nothing else draws into the meter area of the back buffer, so bars that are
    // as they were need no new drawing; an overlay that hid them restores the
    // back buffer's pixels itself when it goes.
    if (m_shown && *m_shown == heights)
        return;
    m_shown = heights;
    ++m_draws;
    m_face.RestoreFromSkin(kMeterArea.toQRect());
    for (int i = 0; i < LevelMeter::kBars; ++i) {
        const int h = heights[size_t(i)];
        const QRect sprite(kMeterBarSprite.left, kMeterBarSprite.bottom - h, kMeterBarWidth, h);
        m_face.CopyFromSkin(QPoint(meterBarLeft(i), kMeterArea.bottom - h), sprite);
    }
    m_face.FlushRect(kMeterArea.toQRect(), false);
}

void CLevelMeterView::Tick(int bitRate, int64_t nowMs)
{
    m_meter.setBitRate(bitRate);
    // The steps keep their 50 ms beat: a step is taken once all but a fifth of
    // its period has passed, so a tick a little early or late for it still takes
    // it, one brought by other news in between does not, and one that comes for a
    // frame takes the step it skipped as well.
    int steps = 1;
    if (m_stepping) {
        const int64_t passed = nowMs - m_lastStepMs;
        steps = int(std::clamp<int64_t>((passed + kStepMs / 5) / kStepMs, 0, 2));
        m_lastStepMs += steps * kStepMs;
        // Far behind (a tick held up), the beat starts again from here.
        if (nowMs - m_lastStepMs > kStepMs)
            m_lastStepMs = nowMs;
    } else {
        m_drawTick = 1; // out of rest the first step draws
        m_lastStepMs = nowMs;
    }
    m_stepping = true;
    for (int i = 0; i < steps; ++i) {
        m_meter.advance();
        DrawLevelMeter();
    }
    if (atRest())
        m_stepping = false;
}

DueIn CLevelMeterView::nextDue(int64_t nowMs) const
{
    if (!m_stepping)
        return atRest() ? DueIn() : DueIn(0);
    // The next drawing step: the next step, or the one after it.
    const int64_t at = m_lastStepMs + (m_drawTick % 2u != 0 ? kStepMs : 2 * kStepMs);
    return std::max<int64_t>(0, at - nowMs);
}

} // namespace velkari
