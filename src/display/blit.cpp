/*
 * Copies a rectangle of pixels between two images after clipping it to both, row by row where the
 * formats allow it and through a painter otherwise.
 */
#include "display/blit.h"

#include <QPainter>
#include <cstring>

namespace velkari {

void copyPixels(QImage& destination, QPoint at, const QImage& source, QRect sourceRect)
{
    // Clip the source rectangle to the source, then its placement to the destination.
    QRect clipped = sourceRect.intersected(source.rect());
    // What is cut off at the left or top moves the target too: a source starting at -3 and placed
    // at 10 lands at 13.
    at += clipped.topLeft() - sourceRect.topLeft();
    QRect placed(at, clipped.size());
    const QRect visible = placed.intersected(destination.rect());
    if (visible.isEmpty())
        return;
    clipped.translate(visible.topLeft() - placed.topLeft());
    clipped.setSize(visible.size());

    // Raw bytes are copied without conversion, so non-premultiplied ARGB32 is left to the painter.
    if (source.depth() == 32 && destination.depth() == 32 &&
        source.format() != QImage::Format_ARGB32 && destination.format() != QImage::Format_ARGB32) {
        const size_t bytes = size_t(visible.width()) * 4;
        for (int row = 0; row < visible.height(); ++row) {
            const uchar* from = source.constScanLine(clipped.top() + row) + clipped.left() * 4;
            uchar* to = destination.scanLine(visible.top() + row) + visible.left() * 4;
            std::memmove(to, from, bytes);
        }
        return;
    }
    QPainter painter(&destination);
    // Source mode replaces the target pixels, alpha included.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(visible.topLeft(), source, clipped);
}

} // namespace velkari
