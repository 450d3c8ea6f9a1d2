#pragma once
// Committed reference pictures (tests/ui/reference/NAME.png) of what a person sees.
// A picture that differs fails with the picture it shows now and a picture of the
// difference (the reference dimmed, every differing pixel magenta) in the build
// folder's reference-diff/. With VELKARI_UPDATE_FACE_REFERENCES set, the shown
// picture becomes the reference instead (scripts/update-face-references).

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

namespace velkari::test {

// A picture's name with the screen's scale when it is not 1 ("menu-2x").
inline QString ReferenceName(const char* name)
{
    const int ratio = static_cast<int>(qApp->devicePixelRatio() + 0.5);
    return QString::fromLatin1(name) + (ratio == 1 ? QString() : QStringLiteral("-%1x").arg(ratio));
}

inline QString referencePicturePath(const QString& name)
{
    return QStringLiteral(VELKARI_SOURCE_DIR "/tests/ui/reference/%1.png").arg(name);
}

// The reference dimmed to grey, with the pixels that differ in magenta.
inline QImage differencePicture(const QImage& shown, const QImage& expected)
{
    QImage out(expected.size(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            if (shown.pixel(x, y) != e) {
                out.setPixel(x, y, qRgb(255, 0, 255));
            } else {
                const int grey = qGray(e) / 3;
                out.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
    return out;
}

inline ::testing::AssertionResult LooksLikeReference(const QImage& picture, const QString& name)
{
    const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
    const QString reference = referencePicturePath(name);
    if (std::getenv("VELKARI_UPDATE_FACE_REFERENCES")) {
        QDir().mkpath(QFileInfo(reference).path());
        if (!shown.save(reference))
            return ::testing::AssertionFailure() << "cannot write " << reference.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    if (expected.isNull())
        return ::testing::AssertionFailure() << "no reference picture " << reference.toStdString()
                                             << "; run scripts/update-face-references";
    const QString out = QStringLiteral(VELKARI_BINARY_DIR "/reference-diff/");
    QDir().mkpath(out);
    const QString actual = out + name + QStringLiteral("-actual.png");
    if (shown.size() != expected.size()) {
        shown.save(actual);
        return ::testing::AssertionFailure()
               << name.toStdString() << " is " << shown.width() << " x " << shown.height()
               << ", its reference " << expected.width() << " x " << expected.height()
               << "; what it shows now is in " << actual.toStdString();
    }
    QRect box;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
        return ::testing::AssertionSuccess();
    const QString diff = out + name + QStringLiteral("-diff.png");
    shown.save(actual);
    differencePicture(shown, expected).save(diff);
    return ::testing::AssertionFailure()
           << name.toStdString() << " differs from its reference in the region (" << box.x() << ", "
           << box.y() << ") " << box.width() << " x " << box.height() << "; the difference is in "
           << diff.toStdString() << ", what it shows now in " << actual.toStdString();
}

} // namespace velkari::test
