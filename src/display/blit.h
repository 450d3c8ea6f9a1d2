#pragma once
// Block copies between the panel's images, clipped to both, copying pixels as they
// are (no blending). The face's buffers are all 32-bit, which takes the fast path.

#include <QImage>
#include <QPoint>
#include <QRect>

namespace velkari {

void copyPixels(QImage& destination, QPoint at, const QImage& source, QRect sourceRect);

} // namespace velkari
