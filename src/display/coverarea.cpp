/*
 * Paints the cover picture and, over it, a zoom picture that grows, holds and then spirals away.
 * CoverStep drives it: it counts down listening seconds, starts and times the zoom, and takes up
 * the two flags a picture fetch sets. DrawCoverArea turns the zoom state and elapsed time into a
 * picture size and offset, and itself ends the growing and shrinking phases. nextDue tells the
 * scheduler how long the steps may pause. Nothing is drawn until attach has supplied a face.
 */
#include "display/coverarea.h"

#include "platform/clock.h"
#include "state/skinlayout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velkari {

namespace {

const QRect kRegion = skin::kCoverRegion.toQRect();
const QRect kDefaultCover = skin::kDefaultCover.toQRect();
const QRect kZoomPicture = skin::kZoomPicture.toQRect();
constexpr int kHalf = 24;
constexpr int kLongestInterval = 1 << 30; // doubling stops here rather than overflow

} // namespace

CoverArea::CoverArea(const Clock& clock, const PanelSource& source)
    : m_clock(clock), m_source(&source)
{
}

void CoverArea::attach(FaceSurface& face)
{
    // Set before the reset, which does nothing without a face.
    m_face = &face;
    ResetCover();
}

void CoverArea::ResetCover()
{
    if (m_face)
        m_cover.fill(m_face->skinImage(), kDefaultCover);
}

void CoverArea::restartZoomClock()
{
    m_zoomStartMs = m_clock.monotonicMs();
    m_zoomElapsedMs = 0;
}

void CoverArea::DrawCoverArea()
{
    if (!m_face)
        return;
    // The time of the last step, not the clock's, so a redraw between steps repeats the same
    // frame.
    const int64_t t = m_zoomElapsedMs;
    int c = 0;
    int dx = 0;
    int dy = 0;
    switch (m_zoomState) {
    case Idle:
        break;
    case Growing: {
        const double g = double(t) / 300.0;
        // Cubic growth: 600 ms gives 8, and the full 24 is reached after about 866 ms.
        c = int(std::min<double>(kHalf, g * g * g));
        break;
    }
    case Holding:
        c = kHalf;
        break;
    case Shrinking: {
        const double s = 3.0 - double(t) / 600.0;
        c = int(std::clamp<double>(std::trunc(s * s * s) - 1.0, 0.0, kHalf));
        // The orbit's radius is 0 down to c = 20, widens to 12 at c = 8, then narrows again. At
        // 600 ms, s is 2, c is 7 and the radius 11.
        const int r = std::max(0, 2 * c <= 16 ? c + 4 : 20 - c);
        const double angle = double(t) * 0.010610338501629218 * m_zoomDirection + m_zoomAngleBase;
        dx = int(r * std::cos(angle));
        dy = int(r * std::sin(angle));
        break;
    }
    }

    {
        QPainter painter(&m_face->backBuffer());
        painter.setClipRect(kRegion);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_cover.paintTo(painter, kRegion.topLeft());
        m_lastZoomRect = QRect();
        if (c > 0) {
            m_lastZoomRect = QRect(kRegion.left() + kHalf - c + dx, kRegion.top() + kHalf - c + dy,
                                   2 * c, 2 * c);
            painter.drawImage(m_lastZoomRect, m_face->skinImage(), kZoomPicture);
        }
    }
    // Changed only after drawing, so the full-size frame, or the bare cover at the end, is already
    // on the face.
    if (m_zoomState == Growing && c > 23) {
        m_zoomState = Holding;
        restartZoomClock();
    } else if (m_zoomState == Shrinking && c == 0) {
        m_zoomState = Idle;
        restartZoomClock();
    }
    m_face->FlushRect(kRegion, false);
}

bool CoverArea::atRest() const
{
    return m_zoomState == Idle && m_source->playerMode() != PlayerMode::ServiceListening &&
           m_ready.load() == 0 && m_failed.load() == 0;
}

DueIn CoverArea::nextDue() const
{
    if (atRest())
        return std::nullopt;
    if (m_ready.load() != 0 || m_failed.load() != 0)
        return 0;
    switch (m_zoomState) {
    case Holding:
        // The hold ends once more than 2000 ms have passed, so 2001 is the first millisecond with
        // work.
        return std::max<int64_t>(0, m_zoomStartMs + 2001 - m_clock.monotonicMs());
    case Idle:
        // Listening: the countdown runs out in that many seconds after the last step's.
        return m_lastSecond == 0 ? 0 : msUntilSecond(m_clock, m_lastSecond + m_zoomCountdown);
    default:
        return 0;
    }
}

void CoverArea::CoverStep()
{
    if (!m_face)
        return;
    const bool listening = m_source->playerMode() == PlayerMode::ServiceListening;
    const std::time_t second = m_clock.seconds();
    if (listening && second != m_lastSecond) {
        // Steps may be seconds apart when nothing else moves: each second counts.
        const std::time_t passed = m_wasListening && m_lastSecond != 0 && second > m_lastSecond
                                       ? second - m_lastSecond
                                       : 1;
        // Capped at what is left, so a long gap ends the countdown at exactly 0.
        m_zoomCountdown -= int(std::min<std::time_t>(passed, m_zoomCountdown));
        if (m_zoomCountdown <= 0) {
            // Waits run 30, 60, 120 listening seconds and so on, doubling with each zoom.
            m_zoomCountdown = m_zoomInterval;
            m_zoomInterval = std::min(kLongestInterval, m_zoomInterval * 2);
            m_zoomState = Growing;
            restartZoomClock();
            DrawCoverArea();
        }
    }
    m_lastSecond = second;
    m_wasListening = listening;

    if (m_zoomState == Growing || m_zoomState == Shrinking) {
        m_zoomElapsedMs = m_clock.monotonicMs() - m_zoomStartMs;
        DrawCoverArea();
    } else if (m_zoomState == Holding) {
        m_zoomElapsedMs = m_clock.monotonicMs() - m_zoomStartMs;
        if (m_zoomElapsedMs > 2000) {
            // Chosen once per shrink, so that its frames follow one continuous spiral.
            m_zoomAngleBase = (std::rand() % 6000) * 0.001;
            m_zoomDirection = (std::rand() & 8) == 0 ? -1.0 : 1.0;
            m_zoomState = Shrinking;
            restartZoomClock();
        }
    }

    // The exchange comes first so the flag clears even when not listening; left set, it would keep
    // atRest false.
    if (m_ready.exchange(0) && listening)
        DrawCoverArea();
    if (m_failed.exchange(0)) {
        ResetCover();
        DrawCoverArea();
    }
}

} // namespace velkari
