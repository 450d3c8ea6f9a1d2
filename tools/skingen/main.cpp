// velkari-skingen OUTPUT_DIR: writes the skin bitmap and its companion pictures;
// velkari-skingen --icon-theme OUTPUT_DIR NAME: the desktop icon theme entries.
#include "skinart.h"
#include "state/skinlayout.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using velkari::skin::kIconSizes;

struct Output
{
    QString resource; // the resource path the program loads it by
    const char* format;
    // Called just before saving, so no picture is drawn until its folder has been created.
    std::function<QImage()> render;
};

// Lists the pictures in the order in which main writes them, with one PNG icon for each size in
// kIconSizes appended to the four fixed entries.
std::vector<Output> outputs()
{
    using namespace velkari;
    std::vector<Output> list = {
        {skin::kSkinResource, "BMP", skingen::renderSkin},
        {skin::kAboutPictureResource, "PNG", skingen::renderAboutPicture},
        {skin::kArrowCursorResource, "PNG", skingen::renderArrowCursor},
        {skin::kHandCursorResource, "PNG", skingen::renderHandCursor},
    };
    for (int size : kIconSizes) {
        // The size is captured by value because the loop variable is gone by the time main calls
        // the function.
        list.push_back({QString::fromLatin1(skin::kIconResourcePattern).arg(size), "PNG",
                        [size] { return skingen::renderIcon(size); }});
    }
    return list;
}

} // namespace

// The desktop's icon theme entries: DIR/hicolor/NxN/apps/NAME.png and
// DIR/hicolor/scalable/apps/NAME.svg.
int writeIconTheme(const QDir& root, const QString& name)
{
    using namespace velkari;
    // Each size is drawn anew by renderIcon, not scaled from a larger one. Size 48, for example,
    // goes to hicolor/48x48/apps.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = root.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
        if (!QDir().mkpath(folder) ||
            !skingen::renderIcon(size).save(folder + "/" + name + ".png", "PNG")) {
            std::fprintf(stderr, "velkari-skingen: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    const QString folder = root.filePath(QStringLiteral("hicolor/scalable/apps"));
    QFile svg(folder + "/" + name + ".svg");
    // The order of the conditions matters: the folder must exist before the file is opened, and
    // the file must be open before the drawing is written.
    if (!QDir().mkpath(folder) || !svg.open(QIODevice::WriteOnly) ||
        svg.write(skingen::renderIconSvg()) < 0) {
        std::fprintf(stderr, "velkari-skingen: cannot write the scalable icon\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // The offscreen platform lets the tool run without a display. It has to be set before the
    // application object is built, and a value chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // The arguments are counted after the application object is built, since Qt removes the
    // options it recognises itself.
    if (argc == 4 && QByteArray(argv[1]) == "--icon-theme")
        return writeIconTheme(QDir(QString::fromLocal8Bit(argv[2])),
                              QString::fromLocal8Bit(argv[3]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkari-skingen OUTPUT_DIR\n"
                             "       velkari-skingen --icon-theme OUTPUT_DIR NAME\n"
                             "Writes the skin pictures under OUTPUT_DIR as the resource "
                             "file lists them (OUTPUT_DIR/skin/...), or the icon theme "
                             "entries of the desktop icon NAME (OUTPUT_DIR/hicolor/...).\n");
        // Exit code 2 means a wrong call; 1 means that a folder or a picture could not be written.
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const Output& out : outputs()) {
        // ":/skin/skin.bmp" lives at <root>/skin/skin.bmp.
        const QString path = root.filePath(out.resource.mid(2));
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            std::fprintf(stderr, "velkari-skingen: cannot create the folder for %s\n",
                         qPrintable(path));
            return 1;
        }
        // The first failure ends the run, and pictures saved before it stay on disk.
        if (!out.render().save(path, out.format)) {
            std::fprintf(stderr, "velkari-skingen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
