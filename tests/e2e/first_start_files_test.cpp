// A very first start that was given a file: the registration form may be put off
// (Escape, as its Cancel), and the file plays instead of the player quitting.

#include "desktop.h"
#include "state/skinlayout.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QStandardPaths>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace velkari {
namespace {

using namespace e2e;

// Half of this rate, 11025 Hz, is the highest pitch a recording can hold, far above the 523.25 Hz
// tone.
constexpr int kRecordRate = 22050;
constexpr double kHz = 523.25;

TEST(FirstStart, AFileGivenOnTheCommandLinePlaysWhenTheFormIsPutOff)
{
    const char* display = std::getenv("VELKARI_TEST_DISPLAY");
    // The null test comes first, since an unset variable gives no string to look into.
    if (!display || !*display)
        GTEST_SKIP() << "needs the test display (scripts/test-services)";
    qputenv("DISPLAY", display);
    test::coreApp();
    for (const char* tool : {"xdotool", "parec", "sox", "lame"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool;
    test::TempDir dir;
    PrivateHome home(dir.file("player")); // nothing stored: a very first start
    ToneTrack track{dir.file("tone.mp3"), "Put Off", "Nobody", "Nothing", 6, kHz};
    ASSERT_EQ(makeToneTrack(track, dir.file("tone.wav")), "");

    const std::string recordingPath = dir.file("sink.raw");
    // Recording begins before the player starts, so the tone's beginning is not lost.
    const auto recorder = recordNullSink(recordingPath, kRecordRate, dir.file("parec.log"));
    ASSERT_TRUE(recorder->started());

    auto player = startLocalPlayer(home, display,
                                   {"--audio-output", "pulse", QString::fromStdString(track.path)},
                                   dir.file("player.log"));
    ASSERT_TRUE(player->started());
    // Filled by the wait below; a timeout ends the test there, so the later dereferences find a
    // window.
    std::optional<XWindow> form;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<XWindow> shown = visibleTopLevels();
            if (!shown.empty())
                form = shown.front();
            return !shown.empty();
        },
        20s, 200ms))
        << player->log();
    // The wait took the first window of whatever width; this tells the form from the player's own
    // window.
    EXPECT_NE(form->geometry.width(), skin::kSkinWidth) << "the form comes first";
    // The key press names no window, so the form needs the focus first.
    ASSERT_TRUE(focusWindow(*form));
    ASSERT_TRUE(pressKey("Escape"));

    EXPECT_TRUE(waitUntil(
        [] {
            return windowOfSize(skin::kSkinWidth, 116).has_value() || !visibleTopLevels().empty();
        },
        10s));
    // Each poll reads the recording again from its start, so tone heard earlier still counts; the
    // wait ends at 1.5 s of it.
    const bool heard = waitUntil(
        [&] { return readRecording(recordingPath, kRecordRate).secondsWithTone(kHz, 0.02) >= 1.5; },
        20s, 250ms);
    EXPECT_TRUE(heard) << "the file did not play";
    // This has to come before stop(), after which the player would be gone anyway.
    EXPECT_TRUE(player->running()) << "the player quit with the form:\n" << player->log();
    player->stop();
    recorder->stop();
}

} // namespace
} // namespace velkari
