// The real player on a real X display: its window shows the skin's face where the
// sprite table says, and Control+Q ends it. The screenshot stays in the build folder
// (build/e2e/player-window.png) for a person to look at.

#include "local_player_fixture.h"
#include "playback/levelmeter.h"
#include "state/skinlayout.h"
#include "ui/face_scale.h"

#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace velkari {
namespace {

using namespace e2e;

QImage skinBitmap()
{
    return QImage(QStringLiteral(VELKARI_SOURCE_DIR "/resources/skin/skin.bmp"))
        .convertToFormat(QImage::Format_RGB32);
}

using WindowScreenshot = LocalPlayerTest;

TEST_F(WindowScreenshot, TheFaceIsOnTheScreen)
{
    for (const char* tool : {"xdotool", "import"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing (scripts/setup installs it)";

    const QImage skinImage = skinBitmap();
    ASSERT_EQ(skinImage.size(), QSize(skin::kSkinWidth, skin::kSkinHeight));

    const std::unique_ptr<Child> player = startPlayer({"--audio-output", "null"});
    ASSERT_TRUE(player->started());

    const std::string shots = VELKARI_BINARY_DIR "/e2e";
    std::filesystem::create_directories(shots);
    const std::string shotPath = shots + "/player-window.png";
    std::optional<XWindow> window;
    QImage face;
    // The window may be mapped before its first paint: wait until the face is drawn.
    const auto faceCloseness = [&] {
        const QImage screen = takeScreenshot(shotPath);
        face = screen.copy(window->geometry.left(), window->geometry.top(), skin::kSkinWidth,
                           skin::kFaceHeight);
        int same = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                same += face.pixel(x, y) == skinImage.pixel(x, y) ? 1 : 0;
        return double(same) / (face.width() * face.height());
    };
    double closeness = 0;
    const bool shown = waitUntil(
        [&] {
            for (const XWindow& w : visibleTopLevels())
                if (w.geometry.width() == skin::kSkinWidth)
                    window = w;
            if (!window)
                return false;
            closeness = faceCloseness();
            return closeness > 0.8;
        },
        20s, 250ms);
    ASSERT_TRUE(window) << "no player window; player output:\n" << player->log();
    EXPECT_TRUE(shown) << "only " << closeness * 100 << "% of the face is the skin's; see "
                       << shotPath;
    EXPECT_GE(window->geometry.height(), skin::kFaceHeight);
    EXPECT_EQ(visibleTopLevels().size(), 1u) << "a dialog came up; see " << shotPath;
    face.save(QString::fromStdString(shots + "/player-window-face.png"));

    // Every button in its resting look: its normal sprite at its control's place.
    for (const skin::ButtonSprites& b : skin::kButtonSprites) {
        const skin::FaceControl* control = skin::findFaceControl(b.id);
        ASSERT_TRUE(control);
        SCOPED_TRACE(std::string(control->name));
        const QRect sprite = b.normal.toQRect();
        const QRect place(control->rect().toQRect().topLeft(), sprite.size());
        EXPECT_LT(meanDifference(face.copy(place), skinImage.copy(sprite)), 1.0)
            << "see " << shotPath;
    }

    // The cover area holds the default cover, not the face beneath it.
    const QRect cover = skin::kCoverRegion.toQRect();
    EXPECT_LT(meanDifference(face.copy(cover), skinImage.copy(skin::kDefaultCover.toQRect())), 1.0);

    ASSERT_TRUE(focusWindow(*window));
    ASSERT_TRUE(pressKey("ctrl+q"));
    EXPECT_EQ(player->waitExit(15s), std::optional<int>(0)) << player->log();
}

// The real player at a chosen scale on the real display: the window is the face
// times the scale, every face pixel a uniform block (no blur, no seam), and the
// blocks are the skin's pixels. The screenshots stay in build/e2e for a person.
class ScaledWindowScreenshot : public LocalPlayerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ScaledWindowScreenshot, EveryFacePixelIsAUniformBlockOfTheSkin)
{
    const int scale = GetParam();
    const QImage skinImage = skinBitmap();

    const std::string shots = VELKARI_BINARY_DIR "/e2e";
    std::filesystem::create_directories(shots);
    const std::string shotPath = shots + "/player-window-" + std::to_string(scale) + "x.png";
    const QImage probe = takeScreenshot(shotPath);
    ASSERT_FALSE(probe.isNull());
    const QSize size(skin::kSkinWidth * scale, skin::kFaceHeight * scale);
    if (FittingScale(scale, probe.size()) < scale)
        GTEST_SKIP() << "the test screen (" << probe.width() << "x" << probe.height()
                     << ") cannot hold the player's windows at " << scale << "x";

    const std::unique_ptr<Child> player =
        startPlayer({"--audio-output", "null", "--scale", QString::number(scale)});
    ASSERT_TRUE(player->started());

    std::optional<XWindow> window;
    QImage face;
    double skinShare = 0, uniformShare = 0;
    const auto measure = [&] {
        face = takeScreenshot(shotPath).copy(QRect(window->geometry.topLeft(), size));
        int same = 0, uniform = 0;
        for (int y = 0; y < skin::kFaceHeight; ++y)
            for (int x = 0; x < skin::kSkinWidth; ++x) {
                const QRgb corner = face.pixel(x * scale, y * scale);
                bool flat = true;
                for (int dy = 0; dy < scale && flat; ++dy)
                    for (int dx = 0; dx < scale && flat; ++dx)
                        flat = face.pixel(x * scale + dx, y * scale + dy) == corner;
                uniform += flat ? 1 : 0;
                same += corner == skinImage.pixel(x, y) ? 1 : 0;
            }
        const double n = double(skin::kSkinWidth) * skin::kFaceHeight;
        skinShare = same / n;
        uniformShare = uniform / n;
        return skinShare > 0.8 && uniformShare == 1.0;
    };
    const bool sharp = waitUntil(
        [&] {
            for (const XWindow& w : visibleTopLevels())
                if (w.geometry.width() == size.width())
                    window = w;
            return window && measure();
        },
        20s, 250ms);
    ASSERT_TRUE(window) << "no window " << size.width() << " wide; player output:\n"
                        << player->log();
    EXPECT_TRUE(sharp) << "skin pixels: " << skinShare * 100
                       << "%, uniform blocks: " << uniformShare * 100 << "%; see " << shotPath;
    EXPECT_EQ(window->geometry.height(), size.height());
    face.save(QString::fromStdString(shots + "/player-face-" + std::to_string(scale) + "x.png"));

    ASSERT_TRUE(focusWindow(*window));
    ASSERT_TRUE(pressKey("ctrl+q"));
    EXPECT_EQ(player->waitExit(15s), std::optional<int>(0)) << player->log();
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledWindowScreenshot, ::testing::Values(1, 2, 3));

// A chosen scale is the whole program's: the Open URL dialog at --scale 2 is about
// twice its size at --scale 1, as the face is exactly. Left to follow a screen of
// factor 1.5, the player rounds it to 2 for every window, not for the face alone.
TEST_F(WindowScreenshot, AChosenScaleDrawsTheDialogsAtItToo)
{
    const QImage probe = takeScreenshot(m_dir.file("probe.png"));
    ASSERT_FALSE(probe.isNull());
    if (FittingScale(2, probe.size()) < 2)
        GTEST_SKIP() << "the test screen cannot hold the player's windows at 2x";
    const struct
    {
        const char* name;
        const char* scale;
        const char* screenFactor; // QT_SCREEN_SCALE_FACTORS, or none
        int faceScale;
    } runs[] = {{"1x", "1", nullptr, 1}, {"2x", "2", nullptr, 2}, {"screen 1.5", "auto", "1.5", 2}};
    std::map<std::string, QSize> dialog;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        if (run.screenFactor)
            qputenv("QT_SCREEN_SCALE_FACTORS", run.screenFactor);
        const std::unique_ptr<Child> player =
            startPlayer({"--audio-output", "null", "--scale", QString::fromLatin1(run.scale)});
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        ASSERT_TRUE(player->started());
        const int scale = run.faceScale;
        std::optional<XWindow> face;
        ASSERT_TRUE(waitUntil(
            [&] {
                face = windowOfSize(skin::kSkinWidth * scale, skin::kFaceHeight * scale);
                return face.has_value();
            },
            20s, 100ms))
            << player->log();
        ASSERT_TRUE(focusWindow(*face));
        ASSERT_TRUE(pressKey("l"));
        std::optional<XWindow> opened;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const XWindow& w : visibleTopLevels())
                    if (w.id != face->id)
                        opened = w;
                return opened.has_value();
            },
            10s, 100ms))
            << "no Open URL dialog; player output:\n"
            << player->log();
        dialog[run.name] = opened->geometry.size();
        ASSERT_TRUE(focusWindow(*opened));
        ASSERT_TRUE(pressKey("Escape"));
        ASSERT_TRUE(focusWindow(*face));
        ASSERT_TRUE(pressKey("ctrl+q"));
        EXPECT_EQ(player->waitExit(15s), std::optional<int>(0)) << player->log();
    }
    // Texts laid out at another size wrap a little differently: about twice, not
    // exactly. Left at the screen's scale, the dialog would keep its 1x size.
    for (const char* doubled : {"2x", "screen 1.5"}) {
        SCOPED_TRACE(doubled);
        EXPECT_NEAR(double(dialog[doubled].width()) / dialog["1x"].width(), 2.0, 0.35);
        EXPECT_NEAR(double(dialog[doubled].height()) / dialog["1x"].height(), 2.0, 0.35);
    }
}

// How long the start-up flourish lasts: the wave's 50 ms steps from the seed until
// the meter rests.
std::chrono::milliseconds flourishLength()
{
    LevelMeter meter;
    meter.seed();
    int steps = 0;
    while (!meter.atRest() && steps < 1000) {
        meter.advance();
        ++steps;
    }
    return std::chrono::milliseconds(50 * steps);
}

// The real player playing a tone through the sound server: the meter's bars rise
// while it sounds and, once it has ended, the wave dies away to every bar at its
// least height. The player starts empty, so the start-up flourish has died away
// before a second start hands it the tone.
TEST_F(WindowScreenshot, TheMeterMovesWithTheSoundAndRestsAfterIt)
{
    const std::string track = m_dir.file("tone.mp3");
    ASSERT_EQ(makeToneTrack({track, "Meter Tone", "Tone Artist", "Tone Album", 3, 440},
                            m_dir.file("tone.wav")),
              "");
    const QImage skinImage = skinBitmap();
    // The meter at rest: the face's meter area with every bar three pixels high.
    const QRect area = skin::kMeterArea.toQRect();
    QImage resting = skinImage.copy(area);
    constexpr int least = LevelMeter::kMinHeight;
    for (int bar = 0; bar < LevelMeter::kBars; ++bar)
        for (int y = 0; y < least; ++y)
            for (int x = 0; x < skin::kMeterBarWidth; ++x)
                resting.setPixel(skin::meterBarLeft(bar) - area.left() + x,
                                 area.height() - least + y,
                                 skinImage.pixel(skin::kMeterBarSprite.left + x,
                                                 skin::kMeterBarSprite.bottom - least + y));

    const std::unique_ptr<Child> player = startPlayer();
    ASSERT_TRUE(player->started());
    const std::string shots = VELKARI_BINARY_DIR "/e2e";
    std::filesystem::create_directories(shots);
    const std::string shotPath = shots + "/player-meter.png";
    std::optional<XWindow> window;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = windowOfSize(skin::kSkinWidth, skin::kFaceHeight);
            return window.has_value();
        },
        20s, 100ms))
        << player->log();
    const auto shown = std::chrono::steady_clock::now();
    QImage last;
    const auto moving = [&] {
        last = takeScreenshot(shotPath).copy(area.translated(window->geometry.topLeft()));
        return meanDifference(last, resting) > 1.0;
    };
    const auto atRest = [&] {
        last = takeScreenshot(shotPath).copy(area.translated(window->geometry.topLeft()));
        return meanDifference(last, resting) == 0.0;
    };

    // The flourish was seeded before the window showed: the meter resting once it
    // has been seen moving, or once the flourish's length has passed, is its end.
    const auto flourish = flourishLength();
    ASSERT_GT(flourish, 0ms);
    bool seenMoving = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (moving()) {
                seenMoving = true;
                return false;
            }
            return meanDifference(last, resting) == 0.0 &&
                   (seenMoving || std::chrono::steady_clock::now() - shown > flourish);
        },
        20s, 50ms))
        << "the start-up flourish did not die away; see " << shotPath << "\n"
        << player->log();

    const std::unique_ptr<Child> again = startAgain({QString::fromStdString(track)}, "again.log");
    EXPECT_EQ(again->waitExit(15s), std::optional<int>(0)) << again->log();
    EXPECT_TRUE(waitUntil(moving, 10s, 50ms))
        << "the bars stayed at rest while the tone sounded; see " << shotPath << "\n"
        << player->log();
    EXPECT_TRUE(waitUntil(atRest, 20s, 100ms))
        << "the bars did not come to rest after the tone; see " << shotPath;
    last.save(QString::fromStdString(shots + "/player-meter-rested.png"));

    ASSERT_TRUE(focusWindow(*window));
    ASSERT_TRUE(pressKey("ctrl+q"));
    EXPECT_EQ(player->waitExit(15s), std::optional<int>(0)) << player->log();
}

} // namespace
} // namespace velkari
