// The face shown at whole-number scales: pixel-exact replication of the 1x face,
// controls placed, hit and dragged in face pixels, the drawer's size and shape.

#include "support/memorystores.h"
#include "ui/banner_drawer.h"
#include "ui/face_scale.h"
#include "ui/resource_image.h"
#include "window_fixture.h"

#include <QPixmap>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using namespace skin;

// The ratio is rounded to the nearest whole number, with halves going up: 1.25 gives 1, 1.5 gives
// 2 and 2.75 gives 3. The result is then held between 1 and kMaxFaceScale, so 0.0 still gives a
// usable scale.
TEST(FaceScaleChoice, AutomaticScaleRoundsTheScreensRatio)
{
    const struct
    {
        double ratio;
        int scale;
    } cases[] = {{0.0, 1},  {0.5, 1}, {1.0, 1},
                 {1.25, 1}, {1.5, 2}, {2.0, 2},
                 {2.75, 3}, {3.0, 3}, {40.0, kMaxFaceScale}};
    for (const auto& c : cases)
        EXPECT_EQ(AutomaticFaceScale(c.ratio), c.scale) << c.ratio;
}

TEST(FaceScaleChoice, TheScaleShrinksUntilTheScreenHoldsTheLargestWindow)
{
    const struct
    {
        int wanted;
        QSize screen;
        int scale;
    } cases[] = {
        {3, {1920, 1080}, 2}, // the stations window at 3x would not fit in height
        {3, {3840, 2160}, 3}, {2, {1280, 1024}, 2}, {2, {1024, 768}, 1},
        {1, {800, 600}, 1},   {4, {640, 480}, 1}, // never below 1
        {2, {}, 2},                               // no screen known: as chosen
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittingScale(c.wanted, c.screen), c.scale)
            << c.wanted << "x on " << c.screen.width() << "x" << c.screen.height();
}

// The whole text must match: a sign, a blank, a fraction or a trailing letter spoils it, and
// numbers outside 1 to 8 are refused.
TEST(FaceScaleChoice, TextIsAutoOrAWholeNumberInRange)
{
    const struct
    {
        const char* text;
        bool ok;
        std::optional<int> scale;
    } cases[] = {{"auto", true, std::nullopt},
                 {"1", true, 1},
                 {"3", true, 3},
                 {"8", true, 8},
                 {"0", false, {}},
                 {"9", false, {}},
                 {"-2", false, {}},
                 {"2x", false, {}},
                 {"", false, {}},
                 {" 2", false, {}},
                 {"2.0", false, {}}};
    for (const auto& c : cases) {
        const FaceScaleChoice got = ParseFaceScale(c.text);
        EXPECT_EQ(got.ok, c.ok) << '"' << c.text << '"';
        // Both "auto" and a refused text leave the scale empty, so a caller has to look at ok to
        // tell them apart.
        EXPECT_EQ(got.scale, c.scale) << '"' << c.text << '"';
    }
}

TEST(FaceScaleChoice, KeptInTheKeyStoreAndADamagedValueFollowsTheScreen)
{
    MemoryKeyStore keys;
    // Nothing stored, automatic chosen and an unreadable value all read back as no scale, which
    // means following the screen.
    EXPECT_EQ(ReadFaceScale(keys), std::nullopt);
    ASSERT_TRUE(WriteFaceScale(keys, 3));
    EXPECT_EQ(keys.texts[kFaceScaleValue], "3");
    EXPECT_EQ(ReadFaceScale(keys), 3);
    ASSERT_TRUE(WriteFaceScale(keys, std::nullopt));
    EXPECT_EQ(ReadFaceScale(keys), std::nullopt);
    // Written straight into the store, since WriteFaceScale takes a number or nothing and could
    // not produce such a text.
    keys.texts[kFaceScaleValue] = "huge";
    EXPECT_EQ(ReadFaceScale(keys), std::nullopt);
}

TEST(FaceScaleMapping, PixelArtBecomesWholeBlocksWithoutSmoothing)
{
    QImage art(2, 2, QImage::Format_RGB32);
    art.setPixel(0, 0, 0xff0000);
    art.setPixel(1, 0, 0x00ff00);
    art.setPixel(0, 1, 0x0000ff);
    art.setPixel(1, 1, 0xffffff);
    for (const qreal ratio : {1.0, 2.0, 2.5, 3.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap sharp = SharpPixmap(QPixmap::fromImage(art), ratio);
        const int blocks = static_cast<int>(std::ceil(ratio));
        EXPECT_EQ(sharp.devicePixelRatio(), blocks);
        const QImage shown = sharp.toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(2 * blocks, 2 * blocks));
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ASSERT_EQ(shown.pixel(x, y), art.pixel(x / blocks, y / blocks)) << x << "," << y;
    }
}

TEST(FaceScaleMapping, EdgesRoundSoNeighboursStayEdgeToEdge)
{
    // A 3x face on a 2x screen: a face pixel is 1.5 logical pixels.
    const FaceScale s(3, 2.0);
    EXPECT_DOUBLE_EQ(s.logical(), 1.5);
    // The edges are scaled, not the widths. The right edge at 4 becomes 6, which is also where the
    // neighbour starts; a width of 3 rounded by itself from 4.5 to 5 could overlap it.
    const QRect a = s.toWindow(QRect(1, 1, 3, 3));
    const QRect b = s.toWindow(QRect(4, 1, 3, 3));
    EXPECT_EQ(a.right() + 1, b.left());
    // Positions round down to the face pixel they fall in: 5.9 / 1.5 is about 3.9, so pixel 3.
    EXPECT_EQ(s.toFace(QPointF(5.9, 0.0)), QPoint(3, 0));
    // Covering rounds outwards: window edges 1 and 3 become 0.67 and 2, so the face pixels from 0
    // up to 2 are needed to repaint the area.
    EXPECT_EQ(s.faceCovering(QRect(1, 1, 2, 2)), QRect(0, 0, 2, 2));
}

// The window's painting, read back in device pixels.
QImage grabbed(playerdialog& window)
{
    // A grab has the size of the window times its device pixel ratio. The fixed format lets images
    // be compared without alpha or format differences.
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixel replication of the 1x window image: what a sharp scaled face must be.
QImage replicated(const QImage& face, int scale, const QSize& size)
{
    // Integer division does the replication: at scale 3 the columns 0 to 2 all read face column 0.
    // The size must not exceed the face times the scale, or the reads leave the image.
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, face.pixel(x / scale, y / scale));
    return out;
}

// The first device pixel that differs, for the failure message.
std::string firstDifference(const QImage& got, const QImage& want)
{
    // Sizes are compared first because the loop reads both images at the same coordinates. An
    // empty result means that the images are equal.
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) +
               " instead of " + std::to_string(want.width()) + "x" + std::to_string(want.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

// The parameter is the whole-number face scale, counted in device pixels per face pixel.
class ScaledFace : public ::testing::TestWithParam<int>
{
};

TEST_P(ScaledFace, ShowsTheOneTimesFaceWithEveryPixelReplicated)
{
    const int scale = GetParam();
    WindowWorld w;
    // Something on the face besides the skin: the knobs at their places.
    CSkinSlider& volume = w.window->volumeSlider();
    volume.rangeMinimum() = 0;
    volume.rangeMaximum() = 100;
    // Starts the knob at one end of a known range, so that the change to 100 further down is a
    // visible move.
    volume.SetValue(0);
    w.window->SetFaceScale(scale);
    const qreal ratio = w.window->devicePixelRatioF();
    // Widget sizes are in logical pixels: at scale 3 on a screen of ratio 2 the window is 648 by
    // 174, though it covers 1296 by 348 device pixels.
    EXPECT_EQ(w.window->size(), QSize(qRound(432 * scale / ratio), qRound(116 * scale / ratio)));

    const QImage face = w.screen().copy(0, 0, 432, 116);
    const QImage got = grabbed(*w.window);
    const QImage want = replicated(face, scale, QSize(432 * scale, 116 * scale));
    EXPECT_EQ(firstDifference(got, want), "");

    // A later partial repaint lands on the same grid: no seams around it.
    volume.SetValue(100);
    const QImage after = grabbed(*w.window);
    EXPECT_EQ(firstDifference(after, replicated(w.screen().copy(0, 0, 432, 116), scale,
                                                QSize(432 * scale, 116 * scale))),
              "");
    // Guards the comparison above, which would also pass if the knob had moved in neither image.
    EXPECT_NE(after, got) << "the knob's move shows";
}

TEST_P(ScaledFace, ControlsSitHitAndDragInFacePixels)
{
    const int scale = GetParam();
    WindowWorld w;
    w.window->SetFaceScale(scale);
    const FaceScale& s = w.window->face().scale();
    for (int id : {MenuButton, HelpButton, StationsButton, CoverArea}) {
        const QRect face = w.rectOf(id);
        // The geometry follows the scale while faceRect() keeps the unscaled place, so other code
        // can go on working in face pixels.
        EXPECT_EQ(w.window->control(id)->geometry(), s.toWindow(face)) << id;
        EXPECT_EQ(w.window->control(id)->faceRect(), face) << id;
        const QPoint centre = s.toWindow(face).center();
        EXPECT_EQ(w.window->childAt(centre), w.window->control(id)) << id;
    }

    // Makes the button answer whatever state the window started in, since the click is what is
    // tested here.
    w.window->control(HelpButton)->Activate();
    // The point is the middle of the button's own face pixel (2, 2); at scale 3 and ratio 1 that
    // is (7, 7).
    QTest::mouseClick(w.window->control(HelpButton), Qt::LeftButton, {},
                      s.toWindow(QRect(2, 2, 1, 1)).center());
    EXPECT_EQ(w.ports.calls,
              std::vector<std::string>{"OpenInBrowser http://home.test/download/help.html"});

    CSkinSlider& slider = w.window->volumeSlider();
    EXPECT_EQ(slider.track(), w.rectOf(VolumeSlider));
    const int half = kVolumeKnob.width() / 2;
    QTest::mousePress(&slider, Qt::LeftButton, {}, s.toWindow(QRect(20, 3, 1, 1)).topLeft());
    // The knob is centred under the pointer, so its position is the pointer's 20 less half the
    // knob's width, the same at each scale.
    EXPECT_EQ(slider.position(), 20 - half) << "the knob follows the pointer in face pixels";
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, s.toWindow(QRect(20, 3, 1, 1)).topLeft());
}

TEST_P(ScaledFace, TheDrawersSizeAndShapeScaleWithTheFace)
{
    const int scale = GetParam();
    WindowWorld w;
    w.window->SetFaceScale(scale);
    PlayerDrawerWindow drawer(*w.window);
    // The face with a narrower drawer below it: 116 rows and 82 more make the 198 passed to
    // ResizeWindow.
    const QRegion shape = QRegion(0, 0, 432, 116) + QRegion(10, 116, 400, 82);
    ASSERT_TRUE(drawer.ResizeWindow(198));
    ASSERT_TRUE(drawer.SetWindowRegion(shape));
    const FaceScale& s = w.window->face().scale();
    EXPECT_EQ(w.window->height(), s.toWindow(198));
    EXPECT_EQ(w.window->mask(), s.toWindow(shape));
    // A scale chosen afterwards keeps the drawer's shape, scaled anew.
    w.window->SetFaceScale(scale + 1);
    EXPECT_EQ(w.window->mask(), w.window->face().scale().toWindow(shape));
    EXPECT_EQ(w.window->height(), w.window->face().scale().toWindow(198));
}

// Scale 1 is included as the plain case, where replication must leave the face as it is.
INSTANTIATE_TEST_SUITE_P(Scales, ScaledFace, ::testing::Values(1, 2, 3));

// Run once more under QT_SCALE_FACTOR=2 by the build: a face that follows the
// screen takes its rounded ratio and still replicates pixels exactly.
TEST(ScaledFace, FollowsTheScreensRatioUnlessAScaleIsChosen)
{
    WindowWorld w;
    const qreal ratio = w.window->devicePixelRatioF();
    // The expected scale comes from the window's own ratio, so the test holds on whatever screen
    // it runs. With a ratio of 2 the grabbed image must be 864 by 232.
    const int automatic = AutomaticFaceScale(ratio);
    w.window->SetFaceScale(std::nullopt);
    EXPECT_EQ(w.window->face().scale().scale(), automatic);
    const QImage got = grabbed(*w.window);
    EXPECT_EQ(firstDifference(got, replicated(w.screen().copy(0, 0, 432, 116), automatic,
                                              QSize(432 * automatic, 116 * automatic))),
              "");
}

// Run once more at ratios 1.4 and 1.5 by the build, where no logical size gives the
// face's exact size in device pixels: the window ends with the face, at most one
// device pixel short, and shows nothing but the face (no black row or column).
TEST(ScaledFace, EndsWithTheFaceAtAnyRatio)
{
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        WindowWorld w;
        w.window->SetFaceScale(scale);
        const QImage got = grabbed(*w.window);
        const QSize face(432 * scale, 116 * scale);
        EXPECT_LE(got.width(), face.width());
        EXPECT_LE(got.height(), face.height());
        EXPECT_GE(got.width(), face.width() - 1);
        EXPECT_GE(got.height(), face.height() - 1);
        EXPECT_EQ(
            firstDifference(got, replicated(w.screen().copy(0, 0, 432, 116), scale, got.size())),
            "");
    }
}

} // namespace
} // namespace velkari::test
