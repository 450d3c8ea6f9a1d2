#include "app/application.h"
#include "app/options.h"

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
    if (!options.error.empty()) {
        std::fprintf(stderr, "velkari: %s\n%s", options.error.c_str(), velkari::usageText());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkari"));
    // The desktop entry's name: Wayland compositors match the window to its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velkari.Player"));
    velkari::CPlayerApp player(std::move(options));
    return player.InitInstance();
}
