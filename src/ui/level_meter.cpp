#include "ui/level_meter.h"

#include "state/skinlayout.h"
#include "ui/skin_face.h"

namespace velkari {

using namespace skin;

void CLevelMeterView::Tick(int bitRate)
{
    m_meter.setBitRate(bitRate);
    m_meter.Advance();
    DrawLevelMeter();
}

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

} // namespace velkari
