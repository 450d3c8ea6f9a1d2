#pragma once
// The cover picture left of the display, and the zoom that plays over it at growing
// intervals while logged in to the service.
// User-interface thread, except the two flags and the cover buffer, which a
// picture fetch writes (see picturefetch.h).

#include "display/imagetarget.h"
#include "platform/clock.h"
#include "ports/displayports.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace velkari {

class Clock;

class CoverArea
{
public:
    enum ZoomState
    {
        Idle = 0,
        Growing = 1,
        Holding = 2,
        Shrinking = 3
    };
    static constexpr int kSize = 47;

    CoverArea(const Clock& clock, const PanelSource& source);
    // The readouts to follow from now on; the source outlives this object.
    void setSource(const PanelSource& source) { m_source = &source; }

    void attach(FaceSurface& face);

    // The default picture back into the cover buffer.
    void ResetCover();
    void DrawCoverArea();
    // One 50 ms step: the zoom clock and the fetch's flags.
    void CoverStep();
    // No zoom runs or is due and no fetched picture waits to be drawn.
    bool atRest() const;
    // When a step has something to do next: every step while the zoom moves, the
    // end of its hold, the second its countdown ends while listening.
    DueIn nextDue() const;

    ImageTarget& coverBuffer() { return m_cover; }
    std::atomic<int32_t>& coverReady() { return m_ready; }
    std::atomic<int32_t>& coverFailed() { return m_failed; }

    ZoomState zoomState() const { return m_zoomState; }
    int zoomCountdown() const { return m_zoomCountdown; }
    int zoomInterval() const { return m_zoomInterval; }
    // Where the zoom picture was last drawn (empty when none).
    QRect lastZoomRect() const { return m_lastZoomRect; }

private:
    void restartZoomClock();

    const Clock& m_clock;
    const PanelSource* m_source;
    FaceSurface* m_face = nullptr;
    ImageTarget m_cover{QSize(kSize, kSize)};
    std::atomic<int32_t> m_ready{0};
    std::atomic<int32_t> m_failed{0};

    ZoomState m_zoomState = Idle;
    int m_zoomCountdown = 30;
    int m_zoomInterval = 60;
    int64_t m_zoomStartMs = 0;
    int64_t m_zoomElapsedMs = 0;
    double m_zoomAngleBase = 0.0;
    double m_zoomDirection = 1.0;
    std::time_t m_lastSecond = 0;
    bool m_wasListening = false;
    QRect m_lastZoomRect;
};

} // namespace velkari
