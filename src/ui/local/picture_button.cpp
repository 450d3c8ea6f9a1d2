/*
 * Paints a button entirely in code, with its look worked out afresh in each paintEvent from the
 * enabled, pressed and hover states. The enter and leave handlers only set m_hover and ask for a
 * repaint. The glyph then decides whether the label or an arrow goes on top of the shaded face.
 */
#include "ui/local/picture_button.h"

#include "state/skinlayout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velkari {

CPictureButton::CPictureButton(int id, const QString& caption, const QString& label, Glyph glyph,
                               const QColor& colour, QWidget* parent)
    : QAbstractButton(parent), m_id(id), m_label(label), m_glyph(glyph), m_colour(colour)
{
    setText(caption);
    setAccessibleName(caption);
    setToolTip(caption);
    const QPixmap hand(QString::fromLatin1(skin::kHandCursorResource));
    // A pixmap that cannot be loaded is null, and the system's pointing hand then stands in.
    if (hand.isNull())
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(QCursor(hand, skin::kHandCursorHotSpot.x, skin::kHandCursorHotSpot.y));
    setFocusPolicy(Qt::NoFocus);
}

void CPictureButton::enterEvent(QEnterEvent* e)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void CPictureButton::leaveEvent(QEvent* e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void CPictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    const bool down = isDown() && on;
    // Disabled buttons get a flatter gradient, 130 over 105 instead of 175 over 115, so they look
    // dull in the same colour.
    QColor top = m_colour.lighter(on ? 175 : 130);
    QColor bottom = m_colour.darker(on ? 115 : 105);
    if (m_hover && on && !down) {
        top = top.lighter(115);
        bottom = bottom.lighter(115);
    }
    // Light from below reads as sunk, so the pressed look is the same gradient turned over.
    if (down)
        std::swap(top, bottom);
    // Half a pixel in on each side puts the one-pixel pen on whole pixels; otherwise antialiasing
    // would smear the outline over two.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(m_colour.darker(220), 1));
    p.setBrush(g);
    p.drawRoundedRect(face, 3, 3);

    const QColor ink = on ? QColor(15, 20, 35) : m_colour.darker(125);
    const QPointF shift = down ? QPointF(0.5, 1) : QPointF(0, 0);
    if (m_glyph == Glyph::Text) {
        // The size follows the height between two limits: 16 or less gives 8, 17 gives 9, and 18
        // or more gives 10.
        QFont f(QStringLiteral("DejaVu Sans"));
        // One size of lettering on every button, the taller Exit too.
        f.setPixelSize(std::clamp(height() - 8, 8, 10));
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(rect()).translated(shift), Qt::AlignCenter, m_label);
        return;
    }
    // An arrow with the line it moves: these buttons move an entry, they do not
    // scroll the list.
    const qreal w = width(), h = height();
    // Up and Down mirror each other. At a height of 20, Up has its tip at 4, its base at 11 and
    // its line from 13 to 15.6; Down has them at 16, 9 and 4.4 to 7.
    QPainterPath arrow;
    QRectF line;
    if (m_glyph == Glyph::Up) {
        arrow.moveTo(w / 2, h * 0.2);
        arrow.lineTo(w * 0.8, h * 0.55);
        arrow.lineTo(w * 0.2, h * 0.55);
        line = QRectF(w * 0.25, h * 0.65, w * 0.5, h * 0.13);
    } else {
        arrow.moveTo(w / 2, h * 0.8);
        arrow.lineTo(w * 0.8, h * 0.45);
        arrow.lineTo(w * 0.2, h * 0.45);
        line = QRectF(w * 0.25, h * 0.22, w * 0.5, h * 0.13);
    }
    arrow.closeSubpath();
    arrow.addRect(line);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(arrow.translated(shift));
}

} // namespace velkari
