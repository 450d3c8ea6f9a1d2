/*
 * Checks which picture is chosen as the cover of a local audio file. Each case writes a fresh
 * folder with its neighbour files and a tiny track, then passes the track's path and the embedded
 * bytes to LocalCoverPicture. Each valid picture is one flat colour, so tint can reduce the result
 * to a letter that tells which source won.
 */
#include "display/localcover.h"
#include "support/jpegwriter.h"
#include "support/tempdir.h"

#include <QBuffer>
#include <filesystem>
#include <gtest/gtest.h>

namespace velkari {
namespace {

std::string jpegOf(Qt::GlobalColor colour)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    const std::vector<uint8_t> bytes = test::writeJpeg(image);
    return std::string(bytes.begin(), bytes.end());
}

std::string pngOf(Qt::GlobalColor colour)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // QBuffer writes straight into bytes, so the finished PNG can be read from there once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Which colour a cover mostly is: the red, green or blue channel that leads.
char tint(const QImage& picture)
{
    if (picture.isNull())
        return '-';
    // One pixel in the middle is enough for a flat picture, and the wide limits leave room for the
    // shift that JPEG coding gives a colour.
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    if (c.red() > 200 && c.green() < 80)
        return 'r';
    if (c.green() > 100 && c.red() < 80)
        return 'g';
    if (c.blue() > 200)
        return 'b';
    return '?';
}

// The tag's picture first, then cover.* before folder.*, names in any case; what
// does not decode is passed over.
TEST(LocalCover, TheTagsPictureThenTheFoldersCoverThenItsFolderPicture)
{
    const struct
    {
        const char* name;
        std::string embedded;
        std::vector<std::pair<const char*, std::string>> beside;
        char expected;
    } cases[] = {
        {"embedded JPEG", jpegOf(Qt::red), {{"cover.jpg", jpegOf(Qt::blue)}}, 'r'},
        {"embedded PNG", pngOf(Qt::green), {}, 'g'},
        {"cover beside",
         {},
         {{"folder.jpg", jpegOf(Qt::red)}, {"Cover.PNG", pngOf(Qt::blue)}},
         'b'},
        {"folder beside", {}, {{"Folder.JPG", jpegOf(Qt::green)}}, 'g'},
        {"a broken tag picture gives way",
         "\xFF\xD8\xFFnot really",
         {{"folder.png", pngOf(Qt::red)}},
         'r'},
        {"a broken cover file gives way",
         {},
         {{"cover.jpg", "\xFF\xD8\xFF broken"}, {"folder.jpeg", jpegOf(Qt::blue)}},
         'b'},
        {"nothing", {}, {{"notes.txt", "cover"}}, '-'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Files are written in the listed order, so in the cover case folder.jpg exists before
        // Cover.PNG and must still lose to it.
        for (const auto& [name, bytes] : c.beside)
            dir.write(name, bytes);
        const std::string audio = dir.write("track.flac", "fLaC");
        EXPECT_EQ(tint(LocalCoverPicture(audio, c.embedded)), c.expected);
    }
}

} // namespace
} // namespace velkari
