// The window's pixels without a window: the copy into a backing store, the
// painter's way with the focus mark, and the shape at a scale.

#include "state/skinlayout.h"
#include "ui/face_scale.h"
#include "ui/skin_face.h"
#include "ui/window_surface.h"
#include "window_fixture.h"

#include <QPaintEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

// A widget that paints as the player window does.
class SurfaceWidget final : public QWidget
{
public:
    // The widget has the size of the face, so a widget pixel and a face pixel share the same
    // coordinates in the tests below. The face is already built when this body runs.
    SurfaceWidget() { setFixedSize(face.faceRect().size()); }
    SkinFace face{SyntheticSkin()};
    // Holds on to the face, so it is declared after it.
    WindowSurface surface{*this, face};

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPoint offset;
        // A redirected device lets paint copy straight into the store. While a painter is shared
        // the device stays null, and paint has to draw through a painter instead.
        QPaintDevice* store = sharedPainter() == nullptr ? redirected(&offset) : nullptr;
        surface.paint(e->region(), store, offset);
    }
};

TEST(WindowSurface, CopiesTheRegionIntoTheBackingStoreAtItsOffset)
{
    SurfaceWidget w;
    QImage store(200, 100, QImage::Format_RGB32);
    store.fill(Qt::black);
    const QPoint offset(10, 20);
    // Two rectangles apart from each other, so that copying their bounding rectangle can be told
    // from copying the region. With the offset, face pixel (30,30) lands at (20,10) in the store.
    const QRegion region = QRegion(30, 30, 8, 4) + QRegion(100, 60, 5, 5);
    w.surface.paint(region, &store, offset);
    const QImage& face = w.face.windowImage();
    for (const QRect& part : region)
        for (const QPoint p : {part.topLeft(), part.bottomRight()})
            EXPECT_EQ(store.pixel(p - offset), face.pixel(p)) << p.x() << "," << p.y();
    // (60,60) lies inside the bounding rectangle but in neither part. The skin has (60,60,0)
    // there, so black proves that nothing was copied.
    EXPECT_EQ(store.pixel(QPoint(60, 60) - offset), qRgb(0, 0, 0)) << "outside the region";
}

TEST(WindowSurface, APaintOverTheFocusMarkDrawsItsRings)
{
    SurfaceWidget w;
    const QRect mark = skin::faceControlRect(skin::PlayButton).toQRect();
    w.surface.setFocusMark(mark);
    // RGB32 gives the pixels the opaque alpha that rgb() and the face image have, so whole values
    // compare.
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint outer = mark.topLeft() - QPoint(2, 2);
    const QPoint inner = mark.topLeft() - QPoint(1, 1);
    EXPECT_EQ(shown.pixel(outer), w.face.focusOuterColour().rgb());
    EXPECT_EQ(shown.pixel(inner), w.face.focusInnerColour().rgb());
    EXPECT_EQ(shown.pixel(mark.center()), w.face.windowImage().pixel(mark.center()))
        << "the control itself shows the face";

    // An empty rectangle takes the mark away, and the ring's pixel shows the face again.
    w.surface.setFocusMark(QRect());
    const QImage cleared = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(cleared.pixel(outer), w.face.windowImage().pixel(outer));
}

TEST(WindowSurface, TheShapeFollowsTheScale)
{
    SurfaceWidget w;
    const QRegion shape(0, 0, 50, 30);
    w.surface.setShape(shape);
    EXPECT_EQ(w.mask(), shape);
    w.face.setScale(FaceScale(2, 1.0));
    w.surface.rescale();
    EXPECT_EQ(w.surface.shape(), shape) << "kept in face pixels";
    // The mask is in widget pixels: 50 by 30 at scale 2 becomes 100 by 60.
    EXPECT_EQ(w.mask(), QRegion(0, 0, 100, 60));
}

} // namespace
} // namespace velkari::test
