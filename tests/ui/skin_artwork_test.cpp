// The committed skin pictures: velkari-skingen must reproduce them exactly, the program
// must find them in its resources, and the artwork must keep the promises the code
// makes about it (fills sampled from one pixel, images drawn one pixel off, and so on).

#include "state/skinlayout.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using namespace skin;

QStringList resourcePaths()
{
    QStringList paths = {kSkinResource, kAboutPictureResource, kArrowCursorResource,
                         kHandCursorResource};
    for (int size : kIconSizes) {
        paths << QString::fromLatin1(kIconResourcePattern).arg(size);
    }
    return paths;
}

// Where a resource path's file lives under a folder laid out like resources/.
QString fileUnder(const QString& root, const QString& resource)
{
    return root + QLatin1Char('/') + resource.mid(2);
}

QString firstDifference(const QImage& expected, const QImage& actual)
{
    if (expected.size() != actual.size()) {
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    const QImage a = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage b = actual.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}

TEST(SkinArtwork, GeneratorReproducesTheCommittedPicturesPixelForPixel)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess gen;
    gen.start(QStringLiteral(VELKARI_BINARY_DIR "/tools/skingen/velkari-skingen"), {out.path()});
    ASSERT_TRUE(gen.waitForFinished(60000)) << "velkari-skingen did not finish";
    ASSERT_EQ(gen.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();

    const QString committed = QStringLiteral(VELKARI_SOURCE_DIR "/resources");
    for (const QString& resource : resourcePaths()) {
        SCOPED_TRACE(resource.toStdString());
        const QImage expected(fileUnder(committed, resource));
        const QImage generated(fileUnder(out.path(), resource));
        ASSERT_FALSE(expected.isNull()) << "not committed";
        ASSERT_FALSE(generated.isNull()) << "not generated";
        EXPECT_EQ(firstDifference(expected, generated).toStdString(), "")
            << "run `cmake --build build --target skin-resources` after changing the artwork";
    }
}

TEST(SkinArtwork, ProgramFindsEveryPictureInItsResourcesAtItsDesignedSize)
{
    const QImage skinImage(QString::fromLatin1(kSkinResource));
    ASSERT_FALSE(skinImage.isNull());
    EXPECT_EQ(skinImage.size(), QSize(kSkinWidth, kSkinHeight));
    EXPECT_FALSE(skinImage.hasAlphaChannel());
    QFile bmp(QString::fromLatin1(kSkinResource));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray header = bmp.read(30);
    ASSERT_EQ(header.size(), 30);
    EXPECT_EQ(header.left(2), QByteArray("BM"));
    EXPECT_EQ(static_cast<unsigned char>(header[28]), 24u) << "bits per pixel";

    const struct
    {
        QString resource;
        QSize size;
    } pictures[] = {
        {kAboutPictureResource, {kAboutPictureWidth, kAboutPictureHeight}},
        {kArrowCursorResource, {kCursorSize, kCursorSize}},
        {kHandCursorResource, {kCursorSize, kCursorSize}},
        {QString::fromLatin1(kIconResourcePattern).arg(kIconSizes.front()),
         {kIconSizes.front(), kIconSizes.front()}},
        {QString::fromLatin1(kIconResourcePattern).arg(kIconSizes.back()),
         {kIconSizes.back(), kIconSizes.back()}},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.resource.toStdString());
        const QImage image(p.resource);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), p.size);
    }
    // The cursors' hot spots sit on the outline of the drawn shape.
    for (const auto& [resource, spot] : {std::pair{kArrowCursorResource, kArrowCursorHotSpot},
                                         std::pair{kHandCursorResource, kHandCursorHotSpot}}) {
        const QImage cursor(QString::fromLatin1(resource));
        EXPECT_EQ(qAlpha(cursor.pixel(spot.x, spot.y)), 255) << resource;
    }
}

class SkinPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_skin = QImage(QString::fromLatin1(kSkinResource)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(m_skin.isNull());
    }
    QRgb at(int x, int y) const { return m_skin.pixel(x, y) & 0xFFFFFFu; }
    QRgb at(SkinPoint p) const { return at(p.x, p.y); }
    QImage piece(const SkinRect& r) const { return m_skin.copy(r.toQRect()); }

    QImage m_skin;
};

double luminance(QRgb c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(SkinPixels, TextsDrawnOnSampledColoursStayReadable)
{
    // Dialogs: white static text on the dialog colour.
    EXPECT_GE(contrast(at(kDialogColourPixel), qRgb(255, 255, 255)), 4.5);
    // The display's own text colours on the glass.
    const QRgb glass = at(kMessageBackgroundPixel);
    EXPECT_GE(contrast(glass, qRgb(0x11, 0x11, 0x11)), 4.5) << "ticker";
    EXPECT_GE(contrast(glass, qRgb(0x00, 0x11, 0x11)), 4.5) << "messages";
    EXPECT_GE(contrast(glass, qRgb(0x44, 0x44, 0x44)), 3.0) << "bit rate";
    // The stations window's preset captions, white on the sampled button colour.
    EXPECT_GE(contrast(at(kStationsPresetBackgroundPixel), qRgb(255, 255, 255)), 4.5);
}

TEST_F(SkinPixels, FillsSampledFromOnePixelMatchWhatSurroundsThem)
{
    // The message buffer is filled with one sampled colour and copied over the message
    // area; any other colour there would show as a box around the text.
    const QRgb fill = at(kMessageBackgroundPixel);
    for (int y = kMessageRegion.top; y < kMessageRegion.bottom; ++y) {
        for (int x = kMessageRegion.left; x < kMessageRegion.right; ++x) {
            ASSERT_EQ(at(x, y), fill) << "message area at (" << x << ", " << y << ")";
        }
    }
    // The station name strip is filled with black before the letters go on.
    for (int y = kStationNameRegion.top; y < kStationNameRegion.bottom; ++y) {
        for (int x = kStationNameRegion.left; x < kStationNameRegion.right; ++x) {
            ASSERT_EQ(at(x, y), 0u) << "name strip at (" << x << ", " << y << ")";
        }
    }
    // The stations window fills its preset buttons with the square's own ground.
    const QRgb ground = at(kStationsPresetBackgroundPixel);
    for (const SkinRect& square : {kStationsPresetSquare, kStationsPresetSquareLit}) {
        EXPECT_EQ(at(square.left, square.top), ground);
        EXPECT_EQ(at(square.right - 1, square.bottom - 1), ground);
    }
}

TEST_F(SkinPixels, ButtonStateImagesChangeOnlyTheButton)
{
    // A state image replaces the normal image in place; where their corners differ the
    // ground around the button would flicker with the state.
    for (const ButtonSprites& b : kButtonSprites) {
        for (const SkinRect& image : {b.pressed, b.hover, b.latched}) {
            if (image.isEmpty() || image == b.normal) {
                continue;
            }
            SCOPED_TRACE(findFaceControl(b.id)->name.data());
            for (auto [dx, dy] : {std::pair{0, 0}, std::pair{image.width() - 1, 0},
                                  std::pair{0, image.height() - 1},
                                  std::pair{image.width() - 1, image.height() - 1}}) {
                EXPECT_EQ(at(image.left + dx, image.top + dy),
                          at(b.normal.left + dx, b.normal.top + dy))
                    << "corner (" << dx << ", " << dy << ")";
            }
            EXPECT_NE(piece(image), piece(b.normal)) << "a state that looks like normal";
        }
    }
}

TEST_F(SkinPixels, LidFramesCloseOverTheButtonsAndLeaveNoTrace)
{
    const SkinRect lid = faceControlRect(Lid);
    const SkinRect onFace = rectAt(lid.left, lid.top + kLidFrameDrawRowOffset,
                                   kLidBaseFrame.width(), kLidBaseFrame.height());
    // Frames step from closed towards open: each one shows more of the face.
    auto facePixelsShown = [&](int frame) {
        const SkinRect f = lidFrame(frame);
        int same = 0;
        for (int y = 0; y < f.height(); ++y) {
            for (int x = 0; x < f.width(); ++x) {
                same += at(f.left + x, f.top + y) == at(onFace.left + x, onFace.top + y);
            }
        }
        return same;
    };
    for (int f = kLidFirstFrame; f < kLidLastFrame; ++f) {
        EXPECT_LT(facePixelsShown(f), facePixelsShown(f + 1)) << "frame " << f;
    }
    // Frames 0 and 8 restore one row higher than the frames are drawn, so a frame's
    // last row stays behind when the lid opens: it must be the face's own.
    for (int f = kLidFirstFrame; f <= kLidLastFrame; ++f) {
        const SkinRect frame = lidFrame(f);
        for (int x = 0; x < frame.width(); ++x) {
            ASSERT_EQ(at(frame.left + x, frame.bottom - 1), at(onFace.left + x, onFace.bottom - 1))
                << "frame " << f << " column " << x;
        }
    }
}

TEST_F(SkinPixels, UnlitSegmentsShowATenthDarkerThanTheGlass)
{
    // The resting figures on the face and the segments a lit figure leaves dark.
    const QRgb glass = at(kMessageBackgroundPixel);
    std::vector<SkinRect> cells;
    for (int x : kTimeDigitX) {
        cells.push_back(rectAt(x, kTimeDigitTop, kTimeDigitWidth, kTimeDigitHeight));
    }
    cells.push_back(timeDigit(1));
    for (const SkinRect& cell : cells) {
        int unlit = 0;
        for (int y = cell.top; y < cell.bottom; ++y) {
            for (int x = cell.left; x < cell.right; ++x) {
                const double darker = 1.0 - luminance(at(x, y)) / luminance(glass);
                if (at(x, y) == glass || darker > 0.5) {
                    continue; // the glass, or a lit segment's ink
                }
                ++unlit;
                EXPECT_GE(darker, 0.08) << "at " << x << "," << y;
                EXPECT_LE(darker, 0.12) << "at " << x << "," << y;
            }
        }
        EXPECT_GT(unlit, 4) << "no unlit segments in the cell at " << cell.left;
    }
}

TEST_F(SkinPixels, DigitsAndLettersAreDistinctAndVisible)
{
    // A blank or duplicated glyph would go unnoticed until somebody read it wrong.
    std::vector<QImage> digits;
    for (int d = 0; d < 10; ++d) {
        digits.push_back(piece(timeDigit(d)));
    }
    for (int a = 0; a < 10; ++a) {
        for (int b = a + 1; b < 10; ++b) {
            EXPECT_NE(digits[a], digits[b]) << a << " and " << b;
        }
    }
    for (const StationGlyph& g : kStationGlyphs) {
        const QImage cell = piece(g.rect());
        bool ink = false;
        for (int y = 0; y < cell.height() && !ink; ++y) {
            for (int x = 0; x < cell.width() && !ink; ++x) {
                ink = (cell.pixel(x, y) & 0xFFFFFFu) != 0;
            }
        }
        EXPECT_TRUE(ink) << "glyph '" << g.ch << "' is blank";
        for (const StationGlyph& other : kStationGlyphs) {
            if (&other != &g && other.width == g.width) {
                EXPECT_NE(cell, piece(other.rect())) << g.ch << " and " << other.ch;
            }
        }
    }
    // The shortest meter bar is visible.
    const QRgb glass = at(kMessageBackgroundPixel);
    bool lit = false;
    for (int y = kMeterBarSprite.bottom - kMeterBarMinHeight; y < kMeterBarSprite.bottom; ++y) {
        lit = lit || at(kMeterBarSprite.left, y) != glass;
    }
    EXPECT_TRUE(lit);
}

} // namespace
} // namespace velkari
