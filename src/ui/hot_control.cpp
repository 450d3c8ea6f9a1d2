#include "ui/hot_control.h"

#include "ui/skin_face.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace velkari {

CHotControl::CHotControl(int id, SkinFace& face, const FaceCursors& cursors, QWidget* parent)
    : QWidget(parent), m_id(id), m_face(face), m_cursors(cursors)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    // Tab reaches the control, a click does not take the focus from where it is.
    setFocusPolicy(Qt::TabFocus);
}

QRect CHotControl::faceRect() const
{
    return PlacedFaceRect(*this);
}

void CHotControl::Press()
{
    emit command(m_id);
}

namespace {

bool isPressKey(const QKeyEvent& e)
{
    switch (e.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (e.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

void CHotControl::keyPressEvent(QKeyEvent* e)
{
    // Anything else goes on to the window, whose own keys stay as they are.
    if (!isPressKey(*e)) {
        e->ignore();
        return;
    }
    e->accept();
    if (!e->isAutoRepeat())
        Press();
}

void CHotControl::Deactivate()
{
    m_active = false;
    m_hot = 0;
    setCursor(m_cursors.normal);
    m_pressed = false;
    m_defaultPress = false;
    m_tracking = false;
}

void CHotControl::releaseTracking()
{
    m_tracking = false;
}

void CHotControl::pointerMoved(const QPoint& p)
{
    if (!m_active)
        return;
    const bool inside = rect().contains(p);
    if (m_tracking) {
        if (!inside) {
            pointerLeft();
            // While pressed the control keeps the pointer until the release.
            if (!m_pressed)
                releaseTracking();
        } else {
            hotStep();
        }
    } else if (inside) {
        m_tracking = true;
        hotStep();
    }
}

void CHotControl::pointerLeft()
{
    m_hot = 0;
    setCursor(m_cursors.normal);
}

void CHotControl::hotStep()
{
    m_hot = m_pressed ? 1 : 2;
    setCursor(m_cursors.hot);
}

void CHotControl::leftButtonDown(QMouseEvent*)
{
    m_pressed = true;
    m_defaultPress = pressTakesDefault();
}

void CHotControl::leftButtonUp(QMouseEvent* e)
{
    const bool click = m_defaultPress && rect().contains(e->position().toPoint());
    m_pressed = false;
    m_defaultPress = false;
    if (!rect().contains(e->position().toPoint()))
        releaseTracking();
    if (click)
        emit command(m_id);
}

void CHotControl::mouseMoveEvent(QMouseEvent* e)
{
    pointerMoved(e->position().toPoint());
    e->accept();
}

void CHotControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        leftButtonDown(e);
    e->accept();
}

void CHotControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        leftButtonUp(e);
    e->accept();
}

void CHotControl::leaveEvent(QEvent*)
{
    // Without a press the widget hears no moves once the pointer is gone, so
    // leaving is the move outside.
    if (!m_pressed)
        pointerMoved(QPoint(-1, -1));
}

} // namespace velkari
