#include "app/application.h"
#include "app/options.h"
#include "ui/player_style.h"
#include "ui/resource_image.h"

#include <QApplication>
#include <cstdio>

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
    QApplication app(argc, argv);
    if (!sharedImagesChosen)
        qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setApplicationName(QStringLiteral("Velkari"));
    // The desktop entry's name: Wayland compositors match the window to its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velkari.Player"));
    // Every window wears the face's colours, also a question asked before the face opens.
    velkari::InstallPlayerLook(app, velkari::PlayerLook::fromSkin(velkari::ReadResourceImage(
                                        QStringLiteral(":/skin/skin.bmp"), "BMP")));
    velkari::CPlayerApp player(std::move(options));
    return player.InitInstance();
}
