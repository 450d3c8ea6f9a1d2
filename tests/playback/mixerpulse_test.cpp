// The mixer on the test script's PulseAudio server: the faders set the null
// sink's volume, and a change made with pactl reaches the sliders. And on a
// server of the test's own, stopped and started again.

#include "platform/mixerdevice.h"
#include "playback/mixerfader.h"
#include "support/coreapp.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace velkari {
namespace {

using namespace std::chrono_literals;

// Runs a shell command and returns what it wrote to standard output, joined from pieces of at most
// 255 characters. If popen fails the result is an empty string. The exit status is not returned,
// so callers that need it append "echo $?" to the command.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), int(buf.size()), p) != nullptr)
            out += buf.data();
        ::pclose(p);
    }
    return out;
}

// "Volume: front-left: 32768 /  50% / ..., front-right: ..." -> the raw numbers.
std::vector<long> sinkVolume()
{
    // If pactl fails the text is empty and so is the list, which equals no expected pair of
    // levels; a caller that polls simply tries again.
    const std::string text = run("pactl get-sink-volume null 2>/dev/null");
    std::vector<long> v;
    for (size_t at = text.find(": "); at != std::string::npos; at = text.find(": ", at + 1)) {
        char* end = nullptr;
        const long n = std::strtol(text.c_str() + at + 2, &end, 10);
        // strtol leaves end at its start when it finds no number. After "Volume: " comes
        // "front-left", so that spot is skipped; after "front-left: " it reads 32768, which is
        // kept.
        if (end != text.c_str() + at + 2)
            v.push_back(n);
    }
    return v;
}

// Starts disabled, so a true seen after Init shows that the fader enabled it. The lower bound is
// ignored, and position() counts from 0.
struct Slider final : FaderSlider
{
    bool enabled = false;
    int maximum = 0, current = 0;
    void setEnabled(bool e) override { enabled = e; }
    void setRange(int, int hi) override { maximum = hi; }
    int value() const override { return current; }
    void setValue(int v) override { current = v; }
    bool reversed() const override { return true; }
    int position() const { return maximum - current; }
    void moveTo(int position) { current = maximum - position; }
};

// Turns the shared null sink's volume: it holds the sink's resource lock
// (tests/CMakeLists.txt).
TEST(PulseMixer, TheFadersSetTheNullSinksVolumeAndFollowPactl)
{
    if (!std::getenv("VELKARI_TEST_PULSE"))
        GTEST_SKIP() << "needs the test script's PulseAudio server (VELKARI_TEST_PULSE)";
    test::coreApp();
    // Full volume again however the test ends: the playing tests expect it.
    struct Restore
    {
        // Declared ahead of the device and the faders, so it runs after they are destroyed, and
        // also when a failed ASSERT returns from the test early.
        ~Restore() { run("pactl set-sink-volume null 65536 65536"); }
    } restore;
    // The printed exit status is the whole output when pactl succeeds silently, so "0\n" means
    // that the sink exists and was set.
    ASSERT_EQ(run("pactl set-sink-volume null 65536 65536; echo $?"), "0\n");

    PulseMixerDevice device;
    ASSERT_EQ(device.deviceCount(), 1);
    Slider volumeSlider, panSlider;
    CMixerFader volume(volumeSlider), pan(panSlider);
    ASSERT_TRUE(volume.Init(device, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume,
                            CMixerFader::MAIN));
    ASSERT_TRUE(pan.Init(device, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume,
                         CMixerFader::BALANCE));
    EXPECT_TRUE(volumeSlider.enabled);
    EXPECT_TRUE(panSlider.enabled);
    // Positions match the server's raw numbers one to one: 65536 is 100 percent, and equal
    // channels put the pan at half of that.
    EXPECT_EQ(volumeSlider.position(), 65536);
    EXPECT_EQ(panSlider.position(), 32768);

    volumeSlider.moveTo(16384);
    volume.SetFaderValue();
    // The level is read back through pactl and not through the device under test, so the check
    // shows what reached the server. It is polled because the write may take a moment to arrive.
    EXPECT_TRUE(test::pumpUntil(
        [] {
            return sinkVolume() == std::vector<long>{16384, 16384};
        },
        5s))
        << run("pactl get-sink-volume null");

    // The pan fader hears of the volume change before the user can touch it.
    EXPECT_TRUE(test::pumpUntil([&] { return pan.mixer().values()[0] == 16384; }, 5s));

    // Pan to the left quarter: the left keeps the level, the right drops to half.
    panSlider.moveTo(16384);
    // Position 16384 is halfway from the middle, 32768, to the left end, a ratio of -0.5. The left
    // stays at 16384 and the right becomes 16384 * 0.5 = 8192.
    pan.SetFaderValue();
    EXPECT_TRUE(test::pumpUntil(
        [] {
            return sinkVolume() == std::vector<long>{16384, 8192};
        },
        5s))
        << run("pactl get-sink-volume null");

    // Changed elsewhere: the notification moves both sliders.
    run("pactl set-sink-volume null 49152 24576");
    // The volume shows the louder channel, 49152. The ratio is (24576 - 49152) / 49152 = -0.5, so
    // the pan belongs at 32768 - 16384 = 16384.
    EXPECT_TRUE(test::pumpUntil(
        [&] { return volumeSlider.position() == 49152 && panSlider.position() == 16384; }, 5s))
        << volumeSlider.position() << " " << panSlider.position();
}

// PULSE_SERVER for the rest of a test.
class PulseServerVariable
{
public:
    // The environment belongs to the whole process, so the change reaches a device created here as
    // well as the pactl commands that run() starts, which inherit it.
    explicit PulseServerVariable(const std::string& value)
    {
        // Copied into a string before setenv runs, since the pointer from getenv may not stay
        // valid once the variable is changed.
        if (const char* saved = std::getenv("PULSE_SERVER"))
            m_saved = saved;
        ::setenv("PULSE_SERVER", value.c_str(), 1);
    }
    ~PulseServerVariable()
    {
        if (m_saved)
            ::setenv("PULSE_SERVER", m_saved->c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }

private:
    // Empty means the variable was not set, which the destructor restores with unsetenv; a
    // variable set to an empty string is a different case and is put back as such.
    std::optional<std::string> m_saved;
};

// A PulseAudio server with a null sink on a socket in the test's folder, nobody
// else's to stop.
class OwnPulseServer
{
public:
    static constexpr const char* kProgram = "/usr/bin/pulseaudio";
    explicit OwnPulseServer(const std::string& dir) : m_dir(dir) {}
    std::string address() const { return "unix:" + m_dir + "/native"; }
    // Starts the server and waits until it answers. PULSE_SERVER must already hold address(),
    // because pactl finds the server through it. A second call after stop() uses the same socket
    // path, so clients find the new server at the old address.
    bool start()
    {
        // Without daemonizing, the child process is the server itself, so the signal sent by
        // stop() reaches it. "-n" skips the default startup script, which leaves the two modules
        // loaded here, and the idle time of -1 keeps the server from quitting when no client is
        // connected.
        m_process = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{
                kProgram, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--log-target=stderr", "--load=module-null-sink sink_name=null",
                "--load=module-native-protocol-unix socket=" + m_dir + "/native"},
            std::vector<std::string>{"PULSE_RUNTIME_PATH=" + m_dir, "PULSE_STATE_PATH=" + m_dir});
        return test::eventually([&] {
            return m_process->running() && run("pactl info >/dev/null 2>&1; echo $?") == "0\n";
        });
    }
    void stop() { m_process->kill(SIGTERM); }

private:
    std::string m_dir;
    std::unique_ptr<test::ChildProcess> m_process;
};

TEST(PulseMixer, TheMixerGoesWithTheServerAndComesBackWithIt)
{
    if (!std::filesystem::exists(OwnPulseServer::kProgram))
        GTEST_SKIP() << "needs " << OwnPulseServer::kProgram;
    test::coreApp();
    test::TempDir dir;
    OwnPulseServer server(dir.path());
    // Must come before start(), whose readiness check depends on it, and before the device, which
    // has to find this server and not the shared one.
    PulseServerVariable variable(server.address());
    ASSERT_TRUE(server.start());

    PulseMixerDevice device(2000, 100);
    ASSERT_EQ(device.deviceCount(), 1);
    int changes = 0;
    // One notice is expected when the server goes and one when it returns, so the waits below look
    // for the exact counts 1 and 2.
    device.setDevicesChanged([&] { ++changes; });
    Slider slider;
    CMixerFader volume(slider);
    const auto bind = [&] {
        return volume.Init(device, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume,
                           CMixerFader::MAIN);
    };
    ASSERT_TRUE(bind());

    server.stop();
    EXPECT_TRUE(test::pumpUntil([&] { return changes == 1; }, 10s));
    EXPECT_EQ(device.deviceCount(), 0);
    // The first bind had enabled the slider, so the check after this shows that a failed Init
    // turns a working slider off again.
    EXPECT_FALSE(bind());
    EXPECT_FALSE(slider.enabled);

    ASSERT_TRUE(server.start());
    EXPECT_TRUE(test::pumpUntil([&] { return changes == 2; }, 10s));
    EXPECT_EQ(device.deviceCount(), 1);
    // The fader is bound afresh after the return, and the write below must then reach the sink of
    // the new server.
    ASSERT_TRUE(bind());
    EXPECT_TRUE(slider.enabled);
    slider.moveTo(16384);
    volume.SetFaderValue();
    EXPECT_TRUE(test::pumpUntil(
        [] {
            return sinkVolume() == std::vector<long>{16384, 16384};
        },
        5s))
        << run("pactl get-sink-volume null");
}

TEST(PulseMixer, NoServerIsNoMixerDevice)
{
    test::coreApp();
    const char* saved = std::getenv("PULSE_SERVER");
    // A copy, because setenv below may invalidate the pointer. Whether the variable existed is
    // still told by saved being null or not.
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/velkari-no-server", 1);
    {
        // The inner block destroys the fader and the device before PULSE_SERVER is put back, so
        // they see the unreachable address for their whole life.
        PulseMixerDevice device(500);
        EXPECT_EQ(device.deviceCount(), 0);
        EXPECT_EQ(device.open(0, {}), nullptr);
        Slider slider;
        // Set by hand, since this slider starts disabled and the later false would otherwise prove
        // nothing.
        slider.enabled = true;
        CMixerFader volume(slider);
        EXPECT_FALSE(volume.Init(device, kMixerLineSpeakers, kMixerLineNoSource,
                                 kMixerControlVolume, CMixerFader::MAIN));
        EXPECT_FALSE(slider.enabled);
    }
    if (saved != nullptr)
        ::setenv("PULSE_SERVER", keep.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
}

} // namespace
} // namespace velkari
