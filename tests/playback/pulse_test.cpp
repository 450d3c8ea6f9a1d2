// The automatic output through a real PulseAudio server (the test script's null
// sink): what the engine plays is recorded from the sink's monitor.

#include "enginefixtures.h"
#include "playback/decoder.h"
#include "support/coreapp.h"
#include "support/nullsinklock.h"
#include "support/recordingprompts.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velkari {
namespace {

using namespace std::chrono_literals;

// parec recording the null sink's monitor into `path` as raw 16-bit stereo.
pid_t startRecording(const std::string& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::execlp("parec", "parec", "-d", "null.monitor", "--format=s16le", "--rate=44100",
                 "--channels=2", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

TEST(PulseOutput, SoundReachesTheServersNullSink)
{
    if (!std::getenv("VELKARI_TEST_PULSE"))
        GTEST_SKIP() << "needs the test script's PulseAudio server (VELKARI_TEST_PULSE)";
    test::coreApp();
    test::NullSinkLock lock; // the mixer test must not turn the sink down meanwhile
    test::TempDir dir;
    const std::string mp3 = dir.file("tone.mp3");
    ASSERT_TRUE(test::makeToneMp3(mp3, 2.0, 1000, 128, 2));

    const std::string raw = dir.file("monitor.raw");
    const pid_t recorder = startRecording(raw);
    ASSERT_GT(recorder, 0);
    test::pumpUntil([] { return false; }, 300ms); // let parec connect

    test::RecordingPrompts prompts;
    test::RecordingEvents events;
    {
        CPlayerEvents player(prompts); // the automatic output choice
        player.addListener(&events);
        SendControl(player.ControlHandle(), ControlMessage::OpenInput(mp3));
        SendControl(player.ControlHandle(), ControlCode::Play);
        EXPECT_TRUE(test::pumpUntil([&] { return events.has("state 3"); }, 15s));
    }
    ::kill(recorder, SIGTERM);
    int status = 0;
    ::waitpid(recorder, &status, 0);

    EXPECT_TRUE(prompts.notices.empty()) << "the engine fell back to the silent output";
    test::WavData heard;
    heard.rate = 44100;
    heard.channels = 2;
    const std::string bytes = test::readFile(raw);
    heard.samples.resize(bytes.size() / 2);
    std::memcpy(heard.samples.data(), bytes.data(), heard.samples.size() * 2);
    ASSERT_GT(heard.seconds(), 1.0) << "parec recorded nothing";
    // The recording holds silence around the tone; its 1 kHz power shows it arrived.
    EXPECT_GT(test::tonePower(heard, 0, 1000), 0.002);
}

} // namespace
} // namespace velkari
