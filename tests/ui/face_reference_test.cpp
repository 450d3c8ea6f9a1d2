// The face as a person sees it, in the states they meet most, drawn from the real
// skin at 1x and compared with committed reference pictures: the polish of the
// artwork and of the LCD text cannot change without someone looking at it.
// After a deliberate change of the artwork, scripts/update-face-references draws
// the pictures anew; look at them before committing.

#include "display/displaypanel.h"
#include "display/picturefetch.h"
#include "support/fakeface.h"
#include "ui/banner_drawer.h"
#include "window_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using namespace velkari::skin;

QImage realSkin()
{
    return QImage(QStringLiteral(VELKARI_SOURCE_DIR "/resources/skin/skin.bmp"))
        .convertToFormat(QImage::Format_RGB32);
}

QString referencePath(const char* name)
{
    return QStringLiteral(VELKARI_SOURCE_DIR "/tests/ui/reference/face-%1.png")
        .arg(QString::fromLatin1(name));
}

struct RecordingBannerService final : BannerService
{
    void RequestBanner() override {}
    void ReportBannerClicked(int) override {}
};

// The window with the display panel drawing on its face, as in the player.
struct FaceWorld
{
    WindowWorld w{[](WindowWorld&) {}, realSkin()};
    QTemporaryDir pictures;
    FakePanelSource source;
    PictureFetcher fetcher{w.prompts, pictures.path().toStdString()};
    DisplayPanel panel{w.clock, source, fetcher};
    PlayerDrawerWindow drawerSurface{*w.window};
    RecordingBannerService bannerService;
    CBannerDrawer drawer{drawerSurface, bannerService, [](ImageFetchRequest) {}, w.clock,
                         w.prompts};

    FaceWorld()
    {
        panel.InitDisplayPanel(w.window->face());
        drawer.Prepare();
    }
    // The 50 ms timer for a while: logo sweep, ticker, lid and drawer move on.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            w.clock.advanceMs(50);
            panel.DisplayTick();
            w.window->lid().Tick();
            drawer.DrawerTick();
        }
        panel.RefreshDisplayPanel();
    }
    void playLocalFile()
    {
        source.time = velkari::TimeReadout{3, 7};
        source.rate = 128;
        source.isStereo = true;
        panel.SetHeadline("song - Brass Rain", true);
    }
    void listen()
    {
        w.listen();
        source.mode = PlayerMode::ServiceListening;
        source.rate = 128;
        source.isStereo = true;
        source.station = "Axis Jazz Lounge";
        w.window->EnterConnectedState();
        panel.SetHeadline("artist - Mira Solenne", true);
    }
};

struct FaceState
{
    const char* name;
    std::function<void(FaceWorld&)> reach;
};

const FaceState kStates[] = {
    {"local-idle", [](FaceWorld& f) { f.run(3000); }},
    {"local-playing",
     [](FaceWorld& f) {
         f.playLocalFile();
         f.run(3000);
     }},
    {"service-playing",
     [](FaceWorld& f) {
         f.listen();
         f.w.window->lid().CloseNow();
         f.run(3000);
     }},
    {"lid-open",
     [](FaceWorld& f) {
         f.listen();
         f.w.window->lid().CloseNow();
         f.w.window->lid().Click();
         f.run(3000);
     }},
    {"drawer-out",
     [](FaceWorld& f) {
         f.listen();
         f.w.window->lid().CloseNow();
         f.drawer.OpenDrawer();
         f.run(3000);
     }},
};

// The bounding box of the pixels that differ, or an empty rectangle.
QRect differingRegion(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

class FaceReference : public ::testing::TestWithParam<FaceState>
{
};

TEST_P(FaceReference, LooksAsItsReferencePicture)
{
    const FaceState& state = GetParam();
    FaceWorld f;
    state.reach(f);
    const QImage shown = f.w.screen().convertToFormat(QImage::Format_RGB32);
    const QString reference = referencePath(state.name);
    if (std::getenv("VELKARI_UPDATE_FACE_REFERENCES")) {
        QDir().mkpath(QFileInfo(reference).path());
        ASSERT_TRUE(shown.save(reference)) << reference.toStdString();
        return;
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference.toStdString()
                                    << "; run scripts/update-face-references";
    ASSERT_EQ(shown.size(), expected.size()) << state.name;
    const QRect differs = differingRegion(shown, expected);
    if (!differs.isEmpty()) {
        const QString actual = QStringLiteral(VELKARI_BINARY_DIR "/face-%1-actual.png")
                                   .arg(QString::fromLatin1(state.name));
        shown.save(actual);
        ADD_FAILURE() << state.name << ": the face differs from its reference in the region ("
                      << differs.x() << ", " << differs.y() << ") " << differs.width() << " x "
                      << differs.height() << "; what it shows now is in " << actual.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(States, FaceReference, ::testing::ValuesIn(kStates), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
} // namespace velkari::test
