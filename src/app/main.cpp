#include "app/application.h"
#include "app/options.h"
#include "app/translations.h"
#include "platform/keystore.h"
#include "ui/face_scale.h"
#include "ui/player_style.h"
#include "ui/resource_image.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <memory>

namespace {

// Read by the application object when it is made.
void setToolkitScale(int scale)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
}

QSize screenDevicePixels()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    return (QSizeF(screen->availableSize()) * screen->devicePixelRatio()).toSize();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    velkari::Options options = velkari::parseOptions(args);
    if (options.help) {
        std::fputs(velkari::usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(velkari::versionText().c_str(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "velkari: %s\n%s", options.error.c_str(), velkari::usageText());
        return 2;
    }
    // The face repaints a few small parts many times a second. With shared-memory
    // images on X11, each repaint of a part just shown first waits for the X server
    // to have read it, a round trip every time; sent inside the request the pixels
    // cost less. Programs started later (the browser) get the environment as it was.
    const bool sharedImagesChosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!sharedImagesChosen)
        qputenv("QT_XCB_NO_MITSHM", "1");
    // A chosen scale is the whole program's, not the face's alone: every window,
    // dialog and menu is drawn at it, in place of the screen's own factor. Left to
    // "auto", the toolkit follows the screen and the face follows the toolkit.
    // Either way, a screen too small for the windows at that scale gets the
    // largest whole scale that holds them.
    const bool toolkitScaleChosen = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ||
                                    qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING");
    std::optional<int> scale = options.scale;
    if (!options.scaleGiven) {
        velkari::DirectoryKeyStore keys(velkari::DirectoryKeyStore::defaultDirectory());
        scale = velkari::ReadFaceScale(keys);
    }
    if (scale && !toolkitScaleChosen)
        setToolkitScale(*scale);
    auto app = std::make_unique<QApplication>(argc, argv);
    if (!toolkitScaleChosen) {
        const int shown = scale ? *scale : velkari::AutomaticFaceScale(app->devicePixelRatio());
        const int fitting = velkari::FittingScale(shown, screenDevicePixels());
        if (fitting < shown) {
            app.reset();
            setToolkitScale(fitting);
            app = std::make_unique<QApplication>(argc, argv);
            if (scale)
                options.fittedScale = fitting;
        }
        qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
        qunsetenv("QT_SCALE_FACTOR");
    }
    if (!sharedImagesChosen)
        qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setApplicationName(QStringLiteral("Velkari"));
    velkari::InstallTranslations(*app);
    // The desktop entry's name: Wayland compositors match the window to its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velkari.Player"));
    // Every window wears the face's colours, also a question asked before the face opens.
    velkari::InstallPlayerLook(*app, velkari::PlayerLook::fromSkin(velkari::ReadResourceImage(
                                         QStringLiteral(":/skin/skin.bmp"), "BMP")));
    velkari::CPlayerApp player(std::move(options));
    return player.InitInstance();
}
