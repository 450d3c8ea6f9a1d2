#include "ui/window_surface.h"

#include "display/blit.h"
#include "ui/face_scale.h"
#include "ui/skin_face.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace velkari {

WindowSurface::WindowSurface(QWidget& window, SkinFace& face) : m_window(window), m_face(face)
{
    m_window.setAttribute(Qt::WA_OpaquePaintEvent);
    m_window.setAttribute(Qt::WA_NoSystemBackground);
    // What the eye sees of the drawer's shape comes from transparent pixels there.
    m_shapeByAlpha = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (m_shapeByAlpha)
        m_window.setAttribute(Qt::WA_TranslucentBackground);
}

QRect WindowSurface::markArea(const QRect& faceRect) const
{
    return m_face.scale().toWindow(faceRect.adjusted(-2, -2, 2, 2));
}

// Anything but a plain copy (a grab into a picture, a scale, a shape drawn by
// alpha) takes the painter.
bool WindowSurface::copyInto(QPaintDevice* store, QPoint offset, const QRegion& region)
{
    if (m_shapeByAlpha || m_face.scale().scale() != 1 || m_face.scale().logical() != 1.0)
        return false;
    if (store == nullptr || store->devType() != QInternal::Image)
        return false;
    auto& into = *static_cast<QImage*>(store);
    if (into.devicePixelRatio() != 1.0)
        return false;
    // Painting at a widget point reaches the device at that point less the offset.
    for (const QRect& part : region)
        copyPixels(into, part.topLeft() - offset, m_face.windowImage(), part);
    return true;
}

void WindowSurface::paint(const QRegion& region, QPaintDevice* store, QPoint offset)
{
    const bool marked = !m_focusMark.isEmpty() && region.intersects(markArea(m_focusMark));
    if (!marked && copyInto(store, offset, region))
        return;
    // Whole face pixels are copied, each as a block of device pixels: no
    // smoothing, so nothing blurs and no seam shows between repainted parts.
    // Parts that changed in one tick (the meter, the ticker, the time) come as
    // one event: each is copied, not the rectangle around them all.
    const FaceScale& scale = m_face.scale();
    QPainter p(&m_window);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_shapeByAlpha && !m_window.mask().isEmpty()) {
        p.fillRect(region.boundingRect(), Qt::transparent);
        p.setClipRegion(m_window.mask());
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(scale.logical(), scale.logical());
    for (const QRect& part : region) {
        const QRect face = scale.faceCovering(part);
        p.drawImage(face, m_face.windowImage(), face);
    }
    if (marked)
        drawFocusMark(p);
}

void WindowSurface::setShape(const QRegion& faceRegion)
{
    m_shape = faceRegion;
    m_window.setMask(m_face.scale().toWindow(faceRegion));
}

void WindowSurface::rescale()
{
    if (!m_shape.isEmpty())
        m_window.setMask(m_face.scale().toWindow(m_shape));
}

void WindowSurface::setFocusMark(const QRect& faceRect)
{
    if (faceRect == m_focusMark)
        return;
    for (const QRect& r : {m_focusMark, faceRect})
        if (!r.isEmpty())
            m_window.update(markArea(r));
    m_focusMark = faceRect;
}

void WindowSurface::redrawFocusMark()
{
    if (!m_focusMark.isEmpty())
        m_window.update(markArea(m_focusMark));
}

void WindowSurface::drawFocusMark(QPainter& p) const
{
    // Two rings in the display's own colours, its glass outside its ink, so the
    // mark shows on the metal and on the glass alike.
    const QRect inner = m_focusMark.adjusted(-1, -1, 0, 0);
    const QRect outer = m_focusMark.adjusted(-2, -2, 1, 1);
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);
    auto ring = [&p](const QRect& r, QColor c) {
        p.fillRect(QRect(r.left(), r.top(), r.width() + 1, 1), c);
        p.fillRect(QRect(r.left(), r.bottom() + 1, r.width() + 1, 1), c);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height() + 1), c);
        p.fillRect(QRect(r.right() + 1, r.top(), 1, r.height() + 1), c);
    };
    ring(outer, m_face.focusOuterColour());
    ring(inner, m_face.focusInnerColour());
    p.restore();
}

} // namespace velkari
