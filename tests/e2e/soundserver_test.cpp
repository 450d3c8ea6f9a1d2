// The whole player when the sound server goes away in the middle of a track and
// comes back: a sound server of the test's own (a null sink in a private runtime
// folder), killed outright while a local file plays and started again. The
// listener does nothing; the same track must sound again by itself.

#include "desktop.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace velkari {
namespace {

using namespace e2e;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Plays one steady tone through the player into a null sink, records that sink's monitor and looks
// for the tone in the samples, once before and once after the PulseAudio process is killed. The
// fixture builds m_pulseEnv, which the server, pactl and the recorder share, while the player
// takes only the server address from it. startSoundServer has to return before a recorder or the
// player starts, since the sink they use exists only from then on. The verdict comes from times
// measured in the recording, not from anything the player reports.
constexpr double kToneHz = 659.25;
// Has to outlast the waits of the test: 20 s for the first sound, 2 s of play, 3 s of outage, 10 s
// for the server and 20 s for the second sound make 55 s.
constexpr int kTrackSeconds = 60;
constexpr int kRecordRate = 22050;
constexpr double kToneAmplitude = 0.02;
constexpr double kWindowSeconds = 0.1;

class SoundServerComesBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_display = std::getenv("VELKARI_TEST_DISPLAY");
        if (!m_display || !*m_display)
            GTEST_SKIP() << "needs the test display (scripts/test-services)";
        for (const char* tool : {"pulseaudio", "pactl", "parec", "sox", "lame"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/setup installs it)";
        qputenv("DISPLAY", m_display);
        test::coreApp();
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));
        ASSERT_TRUE(m_home->writeLocalAccount("listener"));
        m_pulseRuntime = m_dir.file("pulse-runtime");
        fs::create_directories(m_pulseRuntime);
        // PulseAudio insists on a runtime folder private to its user, so the mode is set outright
        // instead of being left to the umask.
        fs::permissions(m_pulseRuntime, fs::perms::owner_all, fs::perm_options::replace);
        m_pulseEnv = QProcessEnvironment::systemEnvironment();
        m_pulseEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_pulseRuntime));
        m_pulseEnv.insert("HOME", QString::fromStdString(m_dir.file("pulse-home")));
        // The native protocol module puts its socket at this path under XDG_RUNTIME_DIR. Naming it
        // outright keeps clients away from a desktop's own server.
        m_pulseEnv.insert("PULSE_SERVER",
                          QString::fromStdString("unix:" + m_pulseRuntime + "/pulse/native"));
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        if (m_player)
            std::fprintf(stderr, "---- player log\n%s\n", m_player->log().c_str());
        if (m_pulse)
            std::fprintf(stderr, "---- sound server log\n%s\n", m_pulse->log().c_str());
    }

    // Runs for the first start and for the restart. The asserts in here only leave this method, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void startSoundServer()
    {
        // With -n no default script is read, so the sink and the socket module are loaded by hand.
        // The idle time of -1 keeps the server up while it has no clients. Each start has its own
        // log, pulse0.log and then pulse1.log.
        m_pulse = std::make_unique<Child>(
            QStringLiteral("pulseaudio"),
            QStringList{"--daemonize=no", "--exit-idle-time=-1", "-n",
                        "--load=module-null-sink sink_name=null",
                        "--load=module-native-protocol-unix"},
            m_pulseEnv, m_dir.file("pulse" + std::to_string(m_starts++) + ".log"));
        ASSERT_TRUE(m_pulse->started());
        ASSERT_TRUE(waitUntil(
            [&] { return runCommand("pactl", {"info"}, 2s, m_pulseEnv).exitCode == 0; }, 10s, 50ms))
            << "the sound server did not come up";
        runCommand("pactl", {"set-default-sink", "null"}, 2s, m_pulseEnv);
    }

    std::unique_ptr<Child> record(const std::string& path)
    {
        auto recorder = std::make_unique<Child>(
            "parec",
            QStringList{"-d", "null.monitor", "--format=s16le", "--channels=1",
                        QStringLiteral("--rate=%1").arg(kRecordRate), "--latency-msec=20",
                        QString::fromStdString(path)},
            m_pulseEnv, path + ".log");
        EXPECT_TRUE(recorder->started());
        return recorder;
    }

    // Seconds from the start of a recording to the first 0.5 s of tone in it.
    static std::optional<double> toneStartsAt(const std::string& path)
    {
        const std::vector<double> a =
            readRecording(path, kRecordRate).toneAmplitudes(kToneHz, kWindowSeconds);
        // Five windows of 0.1 s. If windows 12 to 16 are the first five in a row at 0.02 or more,
        // the answer is 1.2 s; a shorter burst is passed over, and a recording of under five
        // windows gives nullopt.
        const size_t need = static_cast<size_t>(0.5 / kWindowSeconds);
        for (size_t i = 0; i + need <= a.size(); ++i)
            if (std::all_of(a.begin() + long(i), a.begin() + long(i + need),
                            [](double v) { return v >= kToneAmplitude; }))
                return double(i) * kWindowSeconds;
        return std::nullopt;
    }

    // Declared first and so destroyed last, after the process handles whose logs and sockets lie
    // in this folder.
    test::TempDir m_dir;
    const char* m_display = nullptr;
    std::unique_ptr<PrivateHome> m_home;
    std::string m_pulseRuntime;
    QProcessEnvironment m_pulseEnv;
    int m_starts = 0;
    std::unique_ptr<Child> m_pulse;
    std::unique_ptr<Child> m_player;
};

TEST_F(SoundServerComesBack, ALocalFileSoundsAgainWhenTheSoundServerIsBack)
{
    const std::string track = m_dir.file("tone.mp3");
    ASSERT_EQ(makeToneTrack({track, "Tone", "Artist", "Album", kTrackSeconds, kToneHz},
                            m_dir.file("tone.wav")),
              "");
    ASSERT_NO_FATAL_FAILURE(startSoundServer());
    const std::string before = m_dir.file("before.raw");
    auto recorder = record(before);
    QProcessEnvironment env = m_home->playerEnvironment(QString::fromLatin1(m_display));
    env.insert("PULSE_SERVER", m_pulseEnv.value("PULSE_SERVER"));
    m_player = std::make_unique<Child>(
        QStringLiteral(VELKARI_BINARY_DIR "/src/velkari"),
        QStringList{"--server", QStringLiteral("127.0.0.1:%1").arg(freeUdpPort()), "--local-port",
                    QString::number(freeUdpPort()), "--audio-output", "pulse",
                    QString::fromStdString(track)},
        env, m_dir.file("player.log"), m_home->home);
    ASSERT_TRUE(m_player->started());
    ASSERT_TRUE(waitUntil([&] { return toneStartsAt(before).has_value(); }, 20s, 100ms))
        << "the track never sounded";
    std::this_thread::sleep_for(2s);

    // Gone in the middle of the track, as a crashed or restarted server goes.
    m_pulse->kill();
    // This recorder belonged to the dead server. The second one writes a new file, because
    // toneStartsAt reports the first tone it finds and would find the old one again.
    recorder->kill();
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(startSoundServer());
    const auto backAt = Clock::now();
    const std::string after = m_dir.file("after.raw");
    recorder = record(after);
    std::optional<double> sound;
    waitUntil(
        [&] {
            sound = toneStartsAt(after);
            return sound.has_value();
        },
        20s, 100ms);
    ASSERT_TRUE(sound) << "no sound after the sound server came back";
    // Counted from the recorder's start, a moment after the server answered.
    const double silence = *sound;
    std::fprintf(stderr,
                 "sound server back: the track sounded again %.2f s after the recording began "
                 "(%.2f s after the server answered)\n",
                 silence, std::chrono::duration<double>(Clock::now() - backAt).count());
    // Stricter than the 20 s wait above, so a return after 12 s fails with its measured time
    // instead of as no sound at all.
    EXPECT_LT(silence, 10.0);
    // The sound has to come from the process started at the beginning, not from one that ended on
    // the way.
    EXPECT_TRUE(m_player->running());
    recorder->stop();
    m_player->stop();
    m_pulse->stop();
}

} // namespace
} // namespace velkari
