#pragma once
// The artwork: the skin bitmap and the pictures that go with it. Every function is
// deterministic; the same build always yields the same pixels.

#include <QByteArray>
#include <QImage>

namespace velkari::skingen {

// 432 x 436, RGB32 (written out as a 24-bit bitmap).
QImage renderSkin();
// The window icon, square, with alpha.
QImage renderIcon(int size);
// The same icon as an SVG document, for the desktop's scalable icon theme entry.
QByteArray renderIconSvg();
QImage renderArrowCursor();
QImage renderHandCursor();
QImage renderAboutPicture();

} // namespace velkari::skingen
