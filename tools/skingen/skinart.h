#pragma once
// The artwork: the skin bitmap and the pictures that go with it. Every function is
// deterministic; the same build always yields the same pixels.

#include <QImage>

namespace velkari::skingen {

// 432 x 436, RGB32 (written out as a 24-bit bitmap).
QImage renderSkin();
// The window icon, square, with alpha.
QImage renderIcon(int size);
QImage renderArrowCursor();
QImage renderHandCursor();
QImage renderAboutPicture();

} // namespace velkari::skingen
