// The face as a person sees it, in the states they meet most, drawn from the real
// skin at 1x and 2x and compared with committed reference pictures, and the main
// menu and the file dialog in the player's look: the polish of the artwork, of the
// LCD text and of the windows cannot change without someone looking at it. A
// mismatch leaves a picture of the difference in the build folder. After a
// deliberate change, scripts/update-face-references draws the pictures anew; look
// at them before committing.

#include "display/displaypanel.h"
#include "display/picturefetch.h"
#include "ports/playbackports.h"
#include "support/fakeface.h"
#include "support/referencepicture.h"
#include "support/scopedplayerlook.h"
#include "ui/banner_drawer.h"
#include "ui/level_meter.h"
#include "window_fixture.h"

#include <QDir>
#include <QFileDialog>
#include <QLockFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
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
    // The tag page a local file brings: three lines in the message area.
    void showTagPage()
    {
        playLocalFile();
        panel.AddPanelMessage("artist - Mira Solenne\nalbum - Smoke Rings\ntitle - Late Tram\n", 0,
                              kPanelCategoryTrack);
    }
    // A service cover arrives: a picture of its own in the cover area.
    void showCover()
    {
        QImage cover(47, 47, QImage::Format_RGB32);
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x)
                cover.setPixel(x, y,
                               qRgb(40 + 4 * x, 90 + 3 * y, ((x / 8 + y / 8) % 2) * 120 + 60));
        panel.cover().coverBuffer().drawPicture(cover);
    }
    // The meter lit by a loud passage, as the window's timer draws it.
    void lightMeter()
    {
        // Levels enter at the middle bar and spread outwards tick by tick.
        for (int tick = 0; tick < 12; ++tick) {
            meter.setDelay(1, 30 + (tick * 7) % 40);
            meter.decay();
        }
        meterView.DrawLevelMeter();
        meterView.DrawLevelMeter();
    }
    velkari::LevelMeter meter;
    CLevelMeterView meterView{w.window->face(), meter};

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
    {"local-tag-page",
     [](FaceWorld& f) {
         f.showTagPage();
         f.run(3000);
     }},
    {"service-cover",
     [](FaceWorld& f) {
         f.listen();
         f.w.window->lid().CloseNow();
         f.showCover();
         f.run(3000);
     }},
    {"meter-lit",
     [](FaceWorld& f) {
         f.playLocalFile();
         f.run(3000);
         f.lightMeter();
     }},
};

struct FaceCase
{
    FaceState state;
    int scale;
};

class FaceReference : public ::testing::TestWithParam<FaceCase>
{
};

TEST_P(FaceReference, LooksAsItsReferencePicture)
{
    const FaceCase& c = GetParam();
    FaceWorld f;
    if (c.scale != 1)
        f.w.window->SetFaceScale(c.scale);
    c.state.reach(f);
    // At 1x the face's own picture; scaled, the window as it paints itself.
    const QImage shown = c.scale == 1 ? f.w.screen() : f.w.window->grab().toImage();
    QString name = QStringLiteral("face-") + QString::fromLatin1(c.state.name);
    if (c.scale != 1)
        name += QStringLiteral("-%1x").arg(c.scale);
    EXPECT_TRUE(LooksLikeReference(shown, name));
}

std::vector<FaceCase> faceCases()
{
    std::vector<FaceCase> cases;
    for (int scale : {1, 2})
        for (const FaceState& state : kStates)
            cases.push_back({state, scale});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(States, FaceReference, ::testing::ValuesIn(faceCases()),
                         [](const auto& info) {
                             std::string name = info.param.state.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + "_" + std::to_string(info.param.scale) + "x";
                         });

// The windows' pictures at the screen's scale: 1x here, 2x where the test runs
// with QT_SCALE_FACTOR=2 (tests/CMakeLists.txt).
class WidgetReference : public ::testing::Test
{
protected:
    ScopedPlayerLook look{PlayerLook::fromSkin(realSkin())};
};

TEST_F(WidgetReference, TheMainMenuWithAHoveredItem)
{
    FaceWorld f;
    QMenu& menu = f.w.window->mainMenu();
    menu.ensurePolished();
    menu.adjustSize();
    menu.setActiveAction(menu.actions().at(1));
    EXPECT_TRUE(LooksLikeReference(menu.grab().toImage(), ReferenceName("menu")));
}

TEST_F(WidgetReference, TheFileDialog)
{
    // A folder of its own at a fixed place: the dialog shows its path. The dates
    // column is hidden, being the day's.
    const QString folder = QStringLiteral("/tmp/velkari-reference-files");
    // Other test programs (the 2x run, other checkouts) use the same folder: one at a time.
    QLockFile lock(folder + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.lock());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Smoke Rings")));
    for (const char* file : {"Blue Hours.mp3", "Late Tram.mp3", "Sea Fog.mp3", "notes.txt"}) {
        QFile f(folder + QLatin1Char('/') + QString::fromLatin1(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID3");
    }

    QFileDialog dialog(nullptr, QStringLiteral("Open File"), folder,
                       QStringLiteral("MPEG Audio Files (*.mpg *.mp1 *.mp2 *.mp3)"));
    dialog.setSidebarUrls({QUrl::fromLocalFile(folder)});
    dialog.setHistory({});
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(560, 340);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    view->setColumnHidden(3, true);
    const auto listed = [&] { return view->model()->rowCount(view->rootIndex()) == 4; };
    for (int i = 0; i < 200 && !listed(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(listed()) << "the dialog did not list the folder";
    QTest::qWait(50);
    EXPECT_TRUE(LooksLikeReference(dialog.grab().toImage(), ReferenceName("file-dialog")));
    dialog.close();
    QDir(folder).removeRecursively();
}

TEST(ReferencePicture, AMismatchLeavesAPictureOfTheDifference)
{
    const QString name = QStringLiteral("face-local-idle");
    const QImage reference =
        QImage(referencePicturePath(name)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());
    QImage changed = reference;
    changed.setPixel(40, 30, qRgb(255, 255, 255));
    if (std::getenv("VELKARI_UPDATE_FACE_REFERENCES"))
        GTEST_SKIP() << "drawing the references anew";
    EXPECT_TRUE(LooksLikeReference(reference, name));
    const ::testing::AssertionResult result = LooksLikeReference(changed, name);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("(40, 30) 1 x 1"), std::string::npos)
        << result.message();
    const QImage diff(
        QStringLiteral(VELKARI_BINARY_DIR "/reference-diff/face-local-idle-diff.png"));
    ASSERT_FALSE(diff.isNull());
    EXPECT_EQ(diff.pixel(40, 30) & 0xffffff, 0xff00ffu);
    EXPECT_NE(diff.pixel(41, 30) & 0xffffff, 0xff00ffu);
}

} // namespace
} // namespace velkari::test
