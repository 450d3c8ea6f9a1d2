/*
 * Runs a cover's sliding animation as a frame number stepped by the clock. Click, Open and the
 * close calls choose the frame and direction; Tick then moves at most one frame per call, once the
 * step time has passed since the clock was last restarted. The widget is shown while it covers and
 * hidden otherwise, which decides whether it receives clicks.
 */
#include "ui/lid_control.h"

#include "platform/clock.h"
#include "ui/skin_face.h"

namespace velkari {

CLidControl::CLidControl(int id, SkinFace& face, const FaceCursors& cursors, const Clock& clock,
                         std::function<bool()> listening, QWidget* parent)
    : CHotControl(id, face, cursors, parent), m_clock(clock), m_listening(std::move(listening))
{
    // Until something closes it the lid is absent and lets clicks through.
    setVisible(false);
    m_stepAt = m_clock.monotonicMs();
}

QRect CLidControl::frameSprite(int frame) const
{
    if (frame < 1 || frame > 7)
        return {};
    // The frames lie in columns of three, filled downwards. Frame 5 is one height down and one
    // width right; frame 7 is at the top of the third column.
    const int down = ((frame - 1) % 3) * m_base.height();
    const int right = (frame > 3 ? m_base.width() : 0) + (frame > 6 ? m_base.width() : 0);
    return m_base.translated(right, down);
}

void CLidControl::Redraw()
{
    const QRect at = faceRect();
    QRect drawn;
    if (m_frame >= 1 && m_frame <= 7) {
        // The frames sit one row below the control's top edge, so their last row
        // lies below the control; it is published with the rest.
        drawn = QRect(at.topLeft() + QPoint(0, 1), m_base.size());
        face().CopyFromSkin(drawn.topLeft(), frameSprite(m_frame));
    } else {
        drawn = QRect(at.topLeft(), m_base.size());
        face().RestoreFromSkin(drawn);
    }
    face().FlushRect(at.united(drawn), true);
}

void CLidControl::cover()
{
    m_covering = true;
    setVisible(true);
    raise();
}

void CLidControl::uncover()
{
    m_covering = false;
    setVisible(false);
    face().FlushRect(faceRect(), true);
}

void CLidControl::restartClock()
{
    m_stepAt = m_clock.monotonicMs();
}

void CLidControl::Click()
{
    // A click counts only on the fully closed lid, so clicks during a slide change nothing.
    if (m_frame != 1)
        return;
    m_frame = 2;
    restartClock();
    Redraw();
    m_opening = true;
    // Listening is asked once, at the click. The wait itself starts later, because every step
    // restarts the clock, so it runs from the arrival at frame 8.
    if (m_listening && m_listening())
        m_autoClosePending = true;
}

void CLidControl::Tick()
{
    const int64_t elapsed = m_clock.monotonicMs() - m_stepAt;
    if (m_frame == 8 && m_opening) {
        if (m_autoClosePending && elapsed >= kAutoCloseMs) {
            m_autoClosePending = false;
            m_frame = 7;
            m_opening = false;
            cover();
            restartClock();
            Redraw();
        }
        return;
    }
    // Frames 0 and 1 are resting places: a closing lid counts down from 7 and stops here at 1.
    if (m_frame == 0 || m_frame == 1 || elapsed < kStepMs)
        return;
    if (m_opening) {
        ++m_frame;
        if (m_frame == 8)
            uncover();
    } else {
        --m_frame;
    }
    restartClock();
    Redraw();
}

void CLidControl::CloseNow()
{
    cover();
    m_frame = 1;
    m_opening = false;
    Redraw();
}

void CLidControl::CloseAnimated()
{
    // A lid still in place turns round where it is: opening at frame 4, it goes to 3 at the next
    // step instead of jumping to 7.
    if (m_covering) {
        m_opening = false;
        return;
    }
    cover();
    m_frame = 7;
    m_opening = false;
    restartClock();
    Redraw();
}

void CLidControl::Open()
{
    m_autoClosePending = false;
    if (m_frame == 0 || m_frame == 8) {
        uncover();
        return;
    }
    // The closed frame is one that Tick never leaves, so the first step is made here. A lid caught
    // while closing keeps its frame and only changes direction.
    if (m_frame == 1) {
        m_frame = 2;
        Redraw();
    }
    restartClock();
    m_opening = true;
}

} // namespace velkari
