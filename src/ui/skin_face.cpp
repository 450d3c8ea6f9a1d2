/*
 * Composes the face off screen and pushes it to the window image, where a row is written only if
 * its bytes differ. Skin pixels enter the back buffer through RestoreFromSkin and CopyFromSkin;
 * FlushRect then carries a rectangle across unless the overlay test holds it back, while
 * DrawOnWindow writes across directly. Both end in copyIntoWindow, which clips, compares and tells
 * the update sink. The colour getters read single skin pixels or the extremes found once at
 * construction.
 */
#include "ui/skin_face.h"

#include "display/blit.h"
#include "state/skinlayout.h"

#include <cstring>

namespace velkari {

SkinFace::SkinFace(const QImage& skin)
    : m_skin(skin.convertToFormat(QImage::Format_RGB32)),
      m_back(m_skin.width(), kFaceHeight, QImage::Format_RGB32),
      m_window(m_skin.width(), kFaceHeight + kDrawerDepth, QImage::Format_RGB32)
{
    m_back.fill(Qt::black);
    // A new QImage holds undefined pixels. The drawer's rows, from 116 down, keep this black until
    // an overlay draws there.
    m_window.fill(Qt::black);
    RestoreFromSkin(faceRect());
    copyIntoWindow(QPoint(0, 0), m_back, faceRect());
    findExtremes();
}

void SkinFace::findExtremes()
{
    // Greys run from 0 to 255, so the first pixel beats both starting values; the strict
    // comparisons keep the first of equally dark or light pixels. An empty skin leaves plain black
    // and white.
    int darkest = 256;
    int lightest = -1;
    QRgb dark = 0xff000000;
    QRgb light = 0xffffffff;
    for (int y = 0; y < m_skin.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_skin.constScanLine(y));
        for (int x = 0; x < m_skin.width(); ++x) {
            const int grey = qGray(row[x]);
            if (grey < darkest) {
                darkest = grey;
                dark = row[x];
            }
            if (grey > lightest) {
                lightest = grey;
                light = row[x];
            }
        }
    }
    m_darkest = QColor::fromRgb(dark);
    m_lightest = QColor::fromRgb(light);
}

QColor SkinFace::focusInnerColour() const
{
    if (m_highContrast || !m_skin.rect().contains(skin::kAccentPixel.x, skin::kAccentPixel.y))
        return m_lightest;
    return m_skin.pixelColor(skin::kAccentPixel.x, skin::kAccentPixel.y);
}

QColor SkinFace::focusOuterColour() const
{
    return m_darkest;
}

// Both run many times a tick (the meter's bars): plain row copies, as a painter
// set up for each would cost more than the pixels.
void SkinFace::RestoreFromSkin(const QRect& r)
{
    const QRect clipped = r.intersected(faceRect());
    if (!clipped.isEmpty())
        copyPixels(m_back, clipped.topLeft(), m_skin, clipped);
}

void SkinFace::CopyFromSkin(const QPoint& to, const QRect& sprite)
{
    if (!sprite.isEmpty())
        copyPixels(m_back, to, m_skin, sprite);
}

void SkinFace::FlushRect(const QRect& r, bool force)
{
    // The test drops the whole rectangle, not just the covered part. The back buffer keeps the new
    // pixels for a later flush.
    if (!force && m_overlayTest && m_overlayTest(r))
        return;
    QRect clipped = r.intersected(faceRect());
    if (clipped.isEmpty())
        return;
    copyIntoWindow(clipped.topLeft(), m_back, clipped);
}

void SkinFace::DrawOnWindow(const QPoint& to, const QImage& image, const QRect& source)
{
    copyIntoWindow(to,
                   image.format() == QImage::Format_RGB32
                       ? image
                       : image.convertToFormat(QImage::Format_RGB32),
                   source);
}

void SkinFace::copyIntoWindow(const QPoint& to, const QImage& image, const QRect& source)
{
    QRect src = source.intersected(image.rect());
    QRect dst =
        QRect(to + (src.topLeft() - source.topLeft()), src.size()).intersected(m_window.rect());
    if (dst.isEmpty())
        return;
    // Moves the source start by as much as the window's edge cut off. With to = (-3, 0) and a
    // source of (0, 0, 10, 4), dst shrinks to (0, 0, 7, 4) and src becomes (3, 0, 7, 4).
    src = QRect(src.topLeft() + (dst.topLeft() - (to + (src.topLeft() - source.topLeft()))),
                dst.size());
    bool changed = false;
    // Four bytes a pixel holds because both images are RGB32; DrawOnWindow converts other formats
    // before calling.
    const std::size_t rowBytes = static_cast<std::size_t>(dst.width()) * 4;
    for (int y = 0; y < dst.height(); ++y) {
        const uchar* from = image.constScanLine(src.top() + y) + src.left() * 4;
        uchar* into = m_window.scanLine(dst.top() + y) + dst.left() * 4;
        if (std::memcmp(from, into, rowBytes) != 0) {
            std::memcpy(into, from, rowBytes);
            changed = true;
        }
    }
    if (changed && m_update)
        m_update(dst);
}

QColor SkinFace::dialogColour() const
{
    return dialogColourOf(m_skin);
}

QColor SkinFace::dialogColourOf(const QImage& skin)
{
    const auto p = skin::kDialogColourPixel;
    return skin.valid(p.x, p.y) ? skin.pixelColor(p.x, p.y) : QColor(64, 72, 92);
}

} // namespace velkari
