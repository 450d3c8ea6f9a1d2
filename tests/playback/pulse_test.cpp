// The automatic output through a real PulseAudio server (the test script's null
// sink): what the engine plays is recorded from the sink's monitor.

#include "enginefixtures.h"
#include "playback/decoder.h"
#include "playback/pulseoutput.h"
#include "support/coreapp.h"
#include "support/recordingprompts.h"
#include "support/soundserver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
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
    const int streams = test::recordingStreams();
    const pid_t recorder = startRecording(raw);
    ASSERT_GT(recorder, 0);
    ASSERT_TRUE(test::recorderConnected(streams));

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

// The first and last frame of the recording louder than `level`, in seconds.
struct Heard
{
    double from = -1, to = -1;
    double span() const { return from < 0 ? 0.0 : to - from; }
};

Heard loudPart(const std::string& raw, int level)
{
    const std::string bytes = test::readFile(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    Heard h;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < level)
            continue;
        const double at = double(i / 2) / 44100.0;
        if (h.from < 0)
            h.from = at;
        h.to = at;
    }
    return h;
}

// The output holds back what cannot fill a whole request of the server; none of it
// may be lost: a drain at the end of a track and a stream that keeps the engine
// waiting both send it. The tone's last tenth of a second is louder, and the
// recording must hold all of it (the sink's monitor may miss the very start of a
// stream, never its end). The blocks are an odd size, so the last request is not
// filled exactly.
TEST(PulseOutput, EverySampleTakenIsHeard)
{
    if (!std::getenv("VELKARI_TEST_PULSE"))
        GTEST_SKIP() << "needs the test script's PulseAudio server (VELKARI_TEST_PULSE)";
    enum class Finish
    {
        Drain,
        SendHeld
    };
    const struct
    {
        const char* name;
        Finish finish;
    } cases[] = {{"drained", Finish::Drain}, {"sent while the input waits", Finish::SendHeld}};
    constexpr int kFrames = 44100;
    constexpr int kLoudFrames = 4410;
    constexpr int kBlock = 1733;
    std::vector<int16_t> tone(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const double amplitude = i < kFrames - kLoudFrames ? 6000 : 20000;
        tone[2 * i] = tone[2 * i + 1] =
            int16_t(amplitude * std::sin(2 * M_PI * 1000.0 * i / 44100.0));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string raw = dir.file("monitor.raw");
        const int streams = test::recordingStreams();
        const pid_t recorder = startRecording(raw);
        ASSERT_GT(recorder, 0);
        ASSERT_TRUE(test::recorderConnected(streams));

        auto out = PulseOutput::open({});
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->start(44100, 2));
        for (int at = 0; at < kFrames; at += kBlock) {
            const int frames = std::min(kBlock, kFrames - at);
            ASSERT_EQ(out->play(tone.data() + 2 * at, size_t(frames) * 4), size_t(frames) * 4);
        }
        if (c.finish == Finish::Drain) {
            out->drain();
        } else {
            out->sendHeld();
            std::this_thread::sleep_for(1500ms); // played out; nothing more comes
        }
        out->stop();
        std::this_thread::sleep_for(200ms);
        ::kill(recorder, SIGTERM);
        ::waitpid(recorder, nullptr, 0);

        EXPECT_NEAR(loudPart(raw, 12000).span(), 0.1, 0.003);
    }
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
