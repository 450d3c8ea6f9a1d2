/*
 * Draws a skin button and keeps its picture in step with its state. The base control's handlers
 * change the hot and pressed flags, and the overrides here then call Redraw, which copies the
 * matching sprite to the face and flushes it. The latch is separate: neither Deactivate nor
 * ResetState clears it.
 */
#include "ui/skin_button.h"

#include "ui/skin_face.h"

#include <QMouseEvent>

namespace velkari {

void CSkinButton::SetSprites(const QRect& normal, const QRect& pressed, const QRect& hover)
{
    m_normal = normal;
    m_pressedSprite = pressed;
    m_hover = hover;
}

void CSkinButton::Activate()
{
    CHotControl::Activate();
    setFocusPolicy(Qt::TabFocus);
}

void CSkinButton::Deactivate()
{
    // Focus has to be handed on here, as changing the policy alone would leave it on the inactive
    // button.
    if (hasFocus())
        focusNextChild();
    setFocusPolicy(Qt::NoFocus);
    m_active = false;
    m_hot = 0;
    // An inactive button hears no moves, so a hand left now would stay.
    setCursor(cursors().normal);
    m_pressed = false;
    m_defaultPress = false;
    if (m_tracking)
        releaseTracking();
    Redraw();
}

void CSkinButton::ResetState()
{
    m_hot = 0;
    m_pressed = false;
    m_defaultPress = false;
    if (m_tracking)
        releaseTracking();
    Redraw();
}

QRect CSkinButton::currentSprite() const
{
    if (m_latched)
        return m_latchedSprite.isEmpty() ? m_pressedSprite : m_latchedSprite;
    // A press dragged off the button has hot at 0, so it shows the normal sprite although
    // m_pressed is still set.
    if (m_hot == 0)
        return m_normal;
    return m_pressed ? m_pressedSprite : m_hover;
}

void CSkinButton::Press()
{
    if (!m_active)
        return;
    if (m_latching)
        m_latched = true;
    Redraw();
    emit command(id());
}

void CSkinButton::Redraw()
{
    if (m_normal.isEmpty())
        return;
    const QRect dest(faceRect().topLeft(), m_normal.size());
    face().CopyFromSkin(dest.topLeft(), currentSprite());
    face().FlushRect(dest, false);
}

void CSkinButton::pointerLeft()
{
    m_hot = 0;
    Redraw();
}

void CSkinButton::hotStep()
{
    CHotControl::hotStep();
    Redraw();
}

void CSkinButton::leftButtonDown(QMouseEvent* e)
{
    CHotControl::leftButtonDown(e);
    // Only an active button goes on to the default handling, which shows it
    // pushed and later sends its command.
    if (m_active)
        Redraw();
}

void CSkinButton::leftButtonUp(QMouseEvent* e)
{
    // Comes before the base handler, which clears m_pressed and may send the command, so receivers
    // already find the button latched. A release after the pointer has left finds hot at 0 and
    // does not latch.
    if (m_pressed && m_tracking && m_latching && m_hot != 0)
        m_latched = true;
    CHotControl::leftButtonUp(e);
    Redraw();
}

void CSkinButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        if (m_rightClickOpensStations)
            emit openStations();
        e->accept();
        return;
    }
    CHotControl::mousePressEvent(e);
}

} // namespace velkari
