// The whole player on the client host of scripts/service-hosts (network
// namespaces, each a host): it listens through the balancer while the service
// host holding its session dies, and then the database primary dies and the
// replica is promoted. The sound at the sink must not stop for long. Run by
// `scripts/service-hosts player`, which sets the hosts up and names them here;
// skipped anywhere else.

#include "desktop.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QStandardPaths>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace velkari {
namespace {

using namespace e2e;

// Plays a real player process through two host failures and measures, from a recording of the
// sound server's null sink, how long the sound stops after each. The fixture takes the hosts from
// environment variables, runs the script that kills them, and learns from the service logs which
// host holds the session and when a track is chosen. The recording runs beside this and is cut
// into fixed windows. The test notes the window count right after each kill, and these marks later
// split the one recording into before, between and after. The log counts must therefore be taken
// in the order of the kills.
const QString kBinaryDir = QStringLiteral(VELKARI_BINARY_DIR);
constexpr int kRecordRate = 22050;
constexpr double kWindowSeconds = 0.25;
// The hosts' tracks are tones at a tenth of full scale.
constexpr double kSoundRms = 0.01;
// A request the dead host swallowed is repeated two seconds later; the sound
// plays on from what the player holds meanwhile.
constexpr double kSilenceSeconds = 2.0;

// An unset variable becomes an empty string, since a std::string must not be built from a null
// pointer. One empty() check in SetUp then covers both unset and empty.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Per window: is anything heard.
std::vector<bool> soundWindows(const Recording& r)
{
    // Truncated to whole samples: 0.25 s at 22050 Hz gives 5512, not 5512.5. windowsSoFar() must
    // round the same way, or its marks would drift away from these indexes.
    const auto n = static_cast<size_t>(kWindowSeconds * r.rate);
    std::vector<bool> out;
    // A partial window at the end is dropped, as it may still be growing. The n > 0 test keeps a
    // rate of zero from looping forever.
    for (size_t at = 0; n > 0 && at + n <= r.samples.size(); at += n) {
        double sum = 0;
        for (size_t i = at; i < at + n; ++i)
            sum += double(r.samples[i]) * r.samples[i];
        // The level is root mean square over full scale, so the 0.01 limit is about 328 in 16-bit
        // units. A sine at a tenth of full scale gives about 0.07, well above it.
        out.push_back(std::sqrt(sum / double(n)) / 32768.0 >= kSoundRms);
    }
    return out;
}

// Looks at windows from `from` up to but not including `to`. Quiet windows before `from` don't
// count, so a gap across a mark is split between the two ranges. Two quiet windows in a row give
// 0.5 s.
double longestSilence(const std::vector<bool>& heard, size_t from, size_t to)
{
    size_t longest = 0, run = 0;
    for (size_t i = from; i < to && i < heard.size(); ++i) {
        run = heard[i] ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return double(longest) * kWindowSeconds;
}

class ServiceHosts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_script = env("VELKARI_HOSTS_SCRIPT");
        m_work = env("VELKARI_HOSTS_WORK");
        m_service = env("VELKARI_HOSTS_SERVICE");
        m_web = env("VELKARI_HOSTS_WEB");
        if (m_script.empty() || m_work.empty() || m_service.empty() || m_web.empty())
            GTEST_SKIP() << "runs on the hosts of scripts/service-hosts player";
        const char* display = std::getenv("VELKARI_TEST_DISPLAY");
        if (!display || !*display || !std::getenv("VELKARI_TEST_PULSE"))
            GTEST_SKIP() << "needs the test display and sound server (scripts/test-services)";
        m_display = QString::fromLatin1(display);
        qputenv("DISPLAY", display);
        test::coreApp();
        for (const char* tool : {"xdotool", "parec"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/setup installs it)";
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));
        m_user = "hosts" + std::to_string(::getpid());
    }

    void TearDown() override
    {
        if (HasFailure() && m_player)
            std::fprintf(stderr, "---- player log\n%s\n", m_player->log().c_str());
    }

    std::string serviceLog(int host) const
    {
        return readFile(m_work + "/svc" + std::to_string(host) + ".log");
    }
    // The service host whose log has this player's registration.
    std::optional<int> holder() const
    {
        for (int host = 1; host <= 4; ++host)
            if (serviceLog(host).find(m_user + " registered as user ") != std::string::npos)
                return host;
        return std::nullopt;
    }
    // ASSERT_EQ leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
    // test as well.
    void hosts(const QStringList& verb) const
    {
        const CommandResult r = runCommand(QString::fromStdString(m_script), verb, 60s);
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    size_t windowsSoFar() const
    {
        return readRecording(m_recording, kRecordRate).samples.size() /
               static_cast<size_t>(kWindowSeconds * kRecordRate);
    }

    test::TempDir m_dir;
    std::string m_script, m_work, m_service, m_web, m_user;
    // Built from m_dir, so it must stay declared after it.
    std::string m_recording = m_dir.file("sink.raw");
    QString m_display;
    std::unique_ptr<PrivateHome> m_home;
    // Declared last and so destroyed first, while the home and folder it was started with still
    // exist.
    std::unique_ptr<Child> m_player;
};

TEST_F(ServiceHosts, TheRealPlayerPlaysOnWhileAServiceHostAndThenThePrimaryDie)
{
    // Started before the player so the first sound is recorded too. The low latency keeps the file
    // close to what is playing, which the marks from windowsSoFar() rely on.
    Child recorder("parec",
                   {"-d", "null.monitor", "--format=s16le", "--channels=1",
                    QStringLiteral("--rate=%1").arg(kRecordRate), "--latency-msec=50",
                    QString::fromStdString(m_recording)},
                   QProcessEnvironment::systemEnvironment(), m_dir.file("parec.log"));
    ASSERT_TRUE(recorder.started());
    m_player = std::make_unique<Child>(
        kBinaryDir + "/src/velkari",
        QStringList{"--server", QString::fromStdString(m_service), "--local-port",
                    QString::number(freeUdpPort()), "--web-base", QString::fromStdString(m_web),
                    "--audio-output", "pulse"},
        m_home->playerEnvironment(m_display), m_dir.file("player.log"), m_home->home);
    ASSERT_TRUE(m_player->started());
    ASSERT_EQ(registerOnTheForm(m_user, "hosts@example.org"), "");

    std::optional<int> first;
    const auto soundSeconds = [&] {
        const std::vector<bool> w = soundWindows(readRecording(m_recording, kRecordRate));
        return kWindowSeconds * double(std::count(w.begin(), w.end(), true));
    };
    // Four seconds are 16 windows with sound, not necessarily in a row. The same wait leaves the
    // session's host in `first`, which is read without a check from here on.
    ASSERT_TRUE(waitUntil(
        [&] {
            first = holder();
            return first && soundSeconds() >= 4.0;
        },
        60s, 250ms))
        << "the player did not listen; seconds of sound: " << soundSeconds();

    // The host holding the session dies as a track begins.
    const size_t chosen = occurrences(serviceLog(*first), " chose track ");
    // Polled every 20 ms so that the kill comes soon after the choice is logged.
    ASSERT_TRUE(waitUntil([&] { return occurrences(serviceLog(*first), " chose track ") > chosen; },
                          20s, 20ms));
    ASSERT_NO_FATAL_FAILURE(hosts({"kill-service", QString::number(*first)}));
    const size_t hostDied = windowsSoFar();
    const int survivor = *first == 1 ? 2 : 1;
    const std::string carried = m_user + " session carried on from the shared store";
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string log = serviceLog(survivor);
            // Only choices logged after the hand-over count. The npos test must come first,
            // because substr(npos) would throw.
            const size_t at = log.find(carried);
            return at != std::string::npos && occurrences(log.substr(at), " chose track ") >= 3;
        },
        40s, 100ms))
        << "the other service host did not carry the conversation on";

    // Then the primary, as a track begins at the survivor.
    const size_t before = occurrences(serviceLog(survivor), " chose track ");
    ASSERT_TRUE(waitUntil(
        [&] { return occurrences(serviceLog(survivor), " chose track ") > before; }, 20s, 20ms));
    ASSERT_NO_FATAL_FAILURE(hosts({"kill-primary"}));
    const size_t primaryDied = windowsSoFar();
    // Counted again after the script has returned, so choices made while the primary was being
    // killed don't count towards the three.
    const size_t promoted = occurrences(serviceLog(survivor), " chose track ");
    // Kept as a result rather than asserted here, so the silences are still measured and printed
    // when no tracks follow.
    const bool goesOn = waitUntil(
        [&] { return occurrences(serviceLog(survivor), " chose track ") >= promoted + 3; }, 40s,
        100ms);
    recorder.stop();

    const std::vector<bool> heard = soundWindows(readRecording(m_recording, kRecordRate));
    // Between tracks before anything died, for comparison: from the first sound.
    size_t firstSound = 0;
    // Stops at hostDied if nothing was heard; the range is then empty and its silence 0.
    while (firstSound < hostDied && !heard[firstSound])
        ++firstSound;
    const double betweenTracks = longestSilence(heard, firstSound, hostDied);
    const double afterHost = longestSilence(heard, hostDied, primaryDied);
    const double afterPrimary = longestSilence(heard, primaryDied, heard.size());
    std::fprintf(stderr,
                 "service hosts: longest silence %.2f s after the service host died, %.2f s "
                 "after the primary died, %.2f s between tracks before\n",
                 afterHost, afterPrimary, betweenTracks);
    ASSERT_TRUE(goesOn) << "no tracks were chosen once the replica was promoted";
    // A login line in the survivor's log would mean the session was started anew rather than taken
    // from the shared store.
    EXPECT_EQ(serviceLog(survivor).find(" login version"), std::string::npos)
        << "the player logged in again";
    // Silence is measured in steps of 0.25 s: eight quiet windows make 2.0 s and pass, nine make
    // 2.25 s and fail.
    EXPECT_LE(afterHost, kSilenceSeconds);
    EXPECT_LE(afterPrimary, kSilenceSeconds);
    EXPECT_TRUE(m_player->running()) << "the player ended";
}

} // namespace
} // namespace velkari
