#pragma once
// The player window's pixels: the face's window image painted into the window,
// each face pixel a block of device pixels; the keyboard's focus mark over it;
// and the window's shape. The window's paint event hands its region here.
// User-interface thread only; the window and the face outlive this object.

#include <QRect>
#include <QRegion>

class QPaintDevice;
class QPainter;
class QWidget;

namespace velkari {

class SkinFace;

class WindowSurface final
{
public:
    WindowSurface(QWidget& window, SkinFace& face);

    // Whether the shape is drawn by transparent pixels instead of set: a Wayland
    // compositor takes a window's mask as its input region only.
    bool shapeByAlpha() const { return m_shapeByAlpha; }

    // Paints `region` (window pixels) from the face. `store` is the device the
    // window's repaint is redirected to and its offset, when there is one and no
    // shared painter; null makes it paint with a painter.
    void paint(const QRegion& region, QPaintDevice* store, QPoint offset);

    // The window's shape in face pixels; empty is the whole window.
    void setShape(const QRegion& faceRegion);
    const QRegion& shape() const { return m_shape; }
    // The shape again at the face's current scale.
    void rescale();

    // The face rectangle the focus mark surrounds; empty for none.
    QRect focusMark() const { return m_focusMark; }
    void setFocusMark(const QRect& faceRect);
    // The mark's pixels are drawn anew (its colours changed).
    void redrawFocusMark();

private:
    // At one device pixel per face pixel, the repaints of the window's own backing
    // store copy the changed rows into it: a painter set up for each repaint cost
    // more than the pixels.
    bool copyInto(QPaintDevice* store, QPoint offset, const QRegion& region);
    void drawFocusMark(QPainter& p) const;
    // The window pixels the mark covers: two face pixels around the control.
    QRect markArea(const QRect& faceRect) const;

    QWidget& m_window;
    SkinFace& m_face;
    bool m_shapeByAlpha = false;
    QRegion m_shape;
    QRect m_focusMark;
};

} // namespace velkari
