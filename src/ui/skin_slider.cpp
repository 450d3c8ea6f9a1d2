/*
 * Keeps a knob position in face pixels and draws the knob through the skin face, as the widget
 * paints nothing itself. Mouse input goes through moveTo, keys through MoveKnobBy and MoveKnobTo;
 * both routes set the position, redraw, then call PositionChanged. Redraw also pulls the position
 * back into the track, so it has to run before a callback reads Value. Track, knob and travel must
 * be set before SetValue can place the knob.
 */
#include "ui/skin_slider.h"

#include "ui/skin_face.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velkari {

CSkinSlider::CSkinSlider(int id, SkinFace& face, QWidget* parent)
    : QWidget(parent), m_id(id), m_face(face)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::TabFocus);
}

void CSkinSlider::Locate()
{
    // Until this has run the track is empty and moveTo ignores every point.
    m_track = PlacedFaceRect(*this);
}

int CSkinSlider::Value() const
{
    // Without travel there is no scale to read, so the maximum is returned. Otherwise position 10
    // of travel 40 with a maximum of 200 gives 200 - 10 * 200 / 40 = 150.
    if (m_travel <= 0)
        return m_rangeMax;
    return static_cast<int>(m_rangeMax - static_cast<int64_t>(m_position) * m_rangeMax / m_travel);
}

void CSkinSlider::SetValue(int v)
{
    // The 64-bit type keeps the product below from overflowing an int. An empty range leaves the
    // knob where it was.
    const int64_t span = static_cast<int64_t>(m_rangeMax) - m_rangeMin;
    if (span != 0)
        m_position = static_cast<int>((static_cast<int64_t>(m_rangeMax) - v) * m_travel / span + 1);
    Redraw();
}

void CSkinSlider::Redraw()
{
    if (m_position < 0)
        m_position = 0;
    if (m_position > m_travel)
        m_position = std::max(m_travel, 0);
    m_face.RestoreFromSkin(m_track);
    const QPoint at(m_track.left() + m_position, m_track.top());
    m_face.CopyFromSkin(at, m_knob);
    if (!isEnabled()) {
        // Nothing to control: the knob fades into its track.
        QPainter p(&m_face.backBuffer());
        // The bare track goes over the knob at 0.65, so 35 percent of the knob still shows.
        p.setOpacity(0.65);
        p.drawImage(QRect(at, m_knob.size()), m_face.skinImage(), QRect(at, m_knob.size()));
    }
    m_face.FlushRect(m_track, false);
    // The told position is updated only while assistive technology is active, so if that starts
    // later, the next redraw still reports a position it has not heard.
    if (m_position != m_toldPosition && QAccessible::isActive()) {
        m_toldPosition = m_position;
        QAccessibleValueChangeEvent moved(this, m_position);
        QAccessible::updateAccessibility(&moved);
    }
}

void CSkinSlider::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !m_knob.isEmpty())
        Redraw();
}

void CSkinSlider::PositionChanged()
{
    if (m_changed)
        m_changed();
}

void CSkinSlider::moveTo(const QPointF& at)
{
    // Points off the control are ignored: a fast drag past an end leaves the knob
    // where the last point inside put it.
    const QPoint p = m_face.scale().toFace(at);
    if (!QRect(QPoint(0, 0), m_track.size()).contains(p))
        return;
    // Centres the knob on the pointer. With a 12-pixel knob a press at x = 3 gives -3, which
    // Redraw raises to 0 before PositionChanged runs.
    m_position = p.x() - m_knob.width() / 2;
    Redraw();
    PositionChanged();
}

void CSkinSlider::MoveKnobTo(int position)
{
    if (!isEnabled() || m_travel <= 0)
        return;
    const int to = std::clamp(position, 0, m_travel);
    if (to == m_position)
        return;
    m_position = to;
    Redraw();
    PositionChanged();
}

void CSkinSlider::MoveKnobBy(int pixels)
{
    // position() hands out a reference, so the stored value may lie outside the track. Clamping it
    // first makes the step count from the edge: 60 with travel 50 and a step of -1 gives 49, not
    // 50.
    MoveKnobTo(std::clamp(m_position, 0, std::max(m_travel, 0)) + pixels);
}

void CSkinSlider::keyPressEvent(QKeyEvent* e)
{
    // The knob's pixels are its steps; a page is a tenth of the track.
    const int page = std::max(1, m_travel / 10);
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        MoveKnobBy(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        MoveKnobBy(1);
        break;
    case Qt::Key_PageDown:
        MoveKnobBy(-page);
        break;
    case Qt::Key_PageUp:
        MoveKnobBy(page);
        break;
    case Qt::Key_Home:
        MoveKnobTo(0);
        break;
    case Qt::Key_End:
        MoveKnobTo(m_travel);
        break;
    default:
        e->ignore();
        return;
    }
    e->accept();
}

void CSkinSlider::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        moveTo(e->position());
    }
    e->accept();
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging)
        moveTo(e->position());
    e->accept();
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = false;
        Redraw();
    }
    e->accept();
}

} // namespace velkari
