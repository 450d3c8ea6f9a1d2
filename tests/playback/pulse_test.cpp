// The automatic output through a real PulseAudio server (the test script's null
// sink): what the engine plays is recorded from the sink's monitor.

#include "enginefixtures.h"
#include "playback/decoder.h"
#include "support/coreapp.h"
#include "support/recordingprompts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <sstream>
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

// The PulseOutput tests play to the shared null sink: tests/CMakeLists.txt gives
// them its resource lock.
TEST(PulseOutput, SoundReachesTheServersNullSink)
{
    if (!std::getenv("VELKARI_TEST_PULSE"))
        GTEST_SKIP() << "needs the test script's PulseAudio server (VELKARI_TEST_PULSE)";
    test::coreApp();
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

std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The properties of the server's only playback stream, from `pactl list sink-inputs`
// ("name = \"value\"" lines), plus its corked state.
std::map<std::string, std::string> sinkInputProperties()
{
    std::map<std::string, std::string> props;
    std::istringstream lines(commandOutput("pactl list sink-inputs"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find(" = \"");
        if (eq != std::string::npos && line.size() > eq + 4 && line.back() == '"') {
            const size_t start = line.find_first_not_of(" \t");
            props[line.substr(start, eq - start)] = line.substr(eq + 4, line.size() - eq - 5);
        } else if (const size_t at = line.find("Corked: "); at != std::string::npos) {
            props["corked"] = line.substr(at + 8);
        }
    }
    return props;
}

// What the desktop's volume mixer lists: our own name, role and icon, not the
// output library's; and a paused player's stream is corked, not left running dry.
TEST(PulseOutput, TheMixerSeesANamedMusicStreamThatPauses)
{
    if (!std::getenv("VELKARI_TEST_PULSE"))
        GTEST_SKIP() << "needs the test script's PulseAudio server (VELKARI_TEST_PULSE)";
    test::coreApp();
    test::TempDir dir;
    const std::string mp3 = dir.file("tone.mp3");
    ASSERT_TRUE(test::makeToneMp3(mp3, 5.0, 440, 128, 2));

    test::RecordingPrompts prompts;
    test::RecordingEvents events;
    CPlayerEvents player(prompts);
    player.addListener(&events);
    SendControl(player.ControlHandle(), ControlMessage::OpenInput(mp3));
    SendControl(player.ControlHandle(), ControlCode::Play);
    std::map<std::string, std::string> props;
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            props = sinkInputProperties();
            return !props.empty();
        },
        10s))
        << "no stream on the server";
    EXPECT_EQ(props["media.name"], "Velkari");
    EXPECT_EQ(props["application.name"], "Velkari");
    EXPECT_EQ(props["media.role"], "music");
    EXPECT_EQ(props["application.icon_name"], "org.velkari.Player");
    EXPECT_EQ(props["corked"], "no");

    SendControl(player.ControlHandle(), ControlCode::Pause);
    EXPECT_TRUE(test::pumpUntil([&] { return sinkInputProperties()["corked"] == "yes"; }, 5s));
    SendControl(player.ControlHandle(), ControlCode::Pause);
    EXPECT_TRUE(test::pumpUntil([&] { return sinkInputProperties()["corked"] == "no"; }, 5s));
    SendControl(player.ControlHandle(), ControlCode::Stop);
    EXPECT_TRUE(test::pumpUntil([&] { return sinkInputProperties().empty(); }, 5s))
        << "a stopped player leaves its stream on the server";
    EXPECT_TRUE(prompts.notices.empty()) << "the engine fell back to the silent output";
}

} // namespace
} // namespace velkari
