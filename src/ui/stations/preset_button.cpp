/*
 * Paints a button as a square face cut out of the skin image with a caption beside it, in a plain
 * and a highlighted look. The station list sets the highlight during a drag and reads it back to
 * decide where a drop goes. A change of caption or highlight requests a repaint, and paintEvent
 * draws from that state.
 */
#include "ui/stations/preset_button.h"

#include <QPainter>

namespace velkari {

namespace {

// Skin pixels the preset buttons take their look from.
constexpr QPoint kPresetBackgroundPixel(258, 277);
constexpr QPoint kPresetFace(256, 275);
constexpr QPoint kPresetFaceHighlighted(283, 275);
constexpr int kPresetFaceSize = 26;
constexpr int kCaptionGap = 6;
const QColor kHighlightedCaption(204, 119, 68);

// "Arial" 12 point at 96 dpi.
QFont presetFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

} // namespace

CPresetButton::CPresetButton(const QImage& skin, QWidget* parent)
    : QAbstractButton(parent), m_skin(skin)
{
    // A skin too small to contain the pixel, or a null image, gives dark grey.
    m_background = m_skin.valid(kPresetBackgroundPixel) ? m_skin.pixelColor(kPresetBackgroundPixel)
                                                        : QColor(Qt::darkGray);
    setFont(presetFont());
    setFocusPolicy(Qt::NoFocus);
}

void CPresetButton::setCaption(const QString& caption)
{
    setText(caption);
    update();
}

void CPresetButton::setHighlighted(bool on)
{
    // A drag calls this on each mouse move, so an unchanged state should not cause a repaint.
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    update();
}

QRect CPresetButton::screenRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

QSize CPresetButton::sizeHint() const
{
    return {170, kPresetFaceSize};
}

void CPresetButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const QPoint from = m_highlighted ? kPresetFaceHighlighted : kPresetFace;
    p.drawImage(QPoint(0, 0), m_skin, QRect(from, QSize(kPresetFaceSize, kPresetFaceSize)));
    // The text starts at 26 + 6 = 32, which leaves 138 of the suggested 170 pixels for the
    // caption.
    const QRect textRect = rect().adjusted(kPresetFaceSize + kCaptionGap, 0, 0, 0);
    p.setFont(font());
    p.setPen(m_highlighted ? kHighlightedCaption : QColor(Qt::white));
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace velkari
