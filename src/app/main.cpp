#include "app/application.h"
#include "app/options.h"
#include "app/translations.h"
#include "platform/curllibrary.h"
#include "platform/keystore.h"
#include "ui/face_scale.h"
#include "ui/resource_image.h"
#include "ui/style/player_style.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The toolkit's scale variables, as the desktop set them; programs started later
// (the browser) get them back.
const char* const kScaleVariables[] = {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                       "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"};

class ScaleVariables
{
public:
    ScaleVariables()
    {
        for (const char* name : kScaleVariables)
            m_values.push_back(qEnvironmentVariableIsSet(name)
                                   ? std::optional<QByteArray>(qgetenv(name))
                                   : std::nullopt);
    }
    void restore() const
    {
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            if (m_values[i])
                qputenv(kScaleVariables[i], *m_values[i]);
            else
                qunsetenv(kScaleVariables[i]);
        }
    }

private:
    std::vector<std::optional<QByteArray>> m_values;
};

// Read by the application object when it is made: exactly `scale`, whatever the
// screen's factor.
void setToolkitScale(int scale)
{
    for (const char* name : kScaleVariables)
        qunsetenv(name);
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
    if (std::string error;
        options.caFile && !velkari::TrustAlsoAuthoritiesIn(*options.caFile, error)) {
        std::fprintf(stderr, "velkari: --ca-file: %s\n", error.c_str());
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
    // "auto", the toolkit's factor for the screen (the desktop's variables included)
    // is rounded to a whole number as the face's is, so that no window is drawn at
    // 1.5 beside a face at 2. Either way, a screen too small for the windows at that
    // scale gets the largest whole scale that holds them.
    const ScaleVariables desktopScale;
    std::optional<int> scale = options.scale;
    if (!options.scaleGiven) {
        velkari::DirectoryKeyStore keys(velkari::DirectoryKeyStore::defaultDirectory());
        scale = velkari::ReadFaceScale(keys);
    }
    if (scale)
        setToolkitScale(*scale);
    auto app = std::make_unique<QApplication>(argc, argv);
    const double ratio = app->devicePixelRatio();
    const int shown = scale ? *scale : velkari::AutomaticFaceScale(ratio);
    const int fitting = velkari::FittingScale(shown, screenDevicePixels());
    if (fitting < shown || ratio != fitting) {
        app.reset();
        setToolkitScale(fitting);
        app = std::make_unique<QApplication>(argc, argv);
        if (scale && fitting < *scale)
            options.fittedScale = fitting;
    }
    desktopScale.restore();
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
