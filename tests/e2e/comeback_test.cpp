// The whole player when its service goes away and returns: started before the
// service is up, then the service stopped for a restart (SIGTERM) and killed
// outright (SIGKILL), each time started again on the same ports a few seconds
// later. The listener does nothing; the sound must come back by itself.

#include "desktop.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace velkari {
namespace {

using namespace e2e;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const QString kBinaryDir = QStringLiteral(VELKARI_BINARY_DIR);

constexpr int kTrackSeconds = 4;
constexpr int kRecordRate = 22050;
constexpr double kToneAmplitude = 0.02;
constexpr double kWindowSeconds = 0.25;
// Far above what the player needs (a pause of the retry schedule and a login); a
// figure near it means the player was stranded and something else brought it back.
constexpr double kComebackLimitSeconds = 40.0;

std::vector<bool> toneWindows(const Recording& r)
{
    return toneStationWindows(r, kWindowSeconds, kToneAmplitude);
}

// The first window at or after `from` that starts a second of tone.
std::optional<size_t> soundFrom(const std::vector<bool>& w, size_t from)
{
    const size_t need = static_cast<size_t>(1.0 / kWindowSeconds);
    for (size_t i = from; i + need <= w.size(); ++i)
        if (std::all_of(w.begin() + long(i), w.begin() + long(i + need), [](bool b) { return b; }))
            return i;
    return std::nullopt;
}

class ComeBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("VELKARI_TEST_DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "needs the test display (scripts/test-services)";
        if (!std::getenv("VELKARI_TEST_PULSE"))
            GTEST_SKIP() << "needs the test sound server (scripts/test-services)";
        m_display = QString::fromLatin1(display);
        qputenv("DISPLAY", display);
        test::coreApp();
        for (const char* tool : {"xdotool", "parec", "sox", "lame"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/setup installs it)";
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));
        m_user = "comeback" + std::to_string(::getpid());
        m_udpPort = freeUdpPort();
        m_httpPort = freeTcpPort();
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        fs::create_directories(VELKARI_BINARY_DIR "/e2e");
        takeScreenshot(VELKARI_BINARY_DIR "/e2e/e2e-comeback-failure.png");
        for (const std::string& log : m_serverLogs)
            std::fprintf(stderr, "---- service log\n%s\n", log.c_str());
        if (m_server)
            std::fprintf(stderr, "---- service log\n%s\n", m_server->log().c_str());
        if (m_player)
            std::fprintf(stderr, "---- player log\n%s\n", m_player->log().c_str());
    }

    void makeLibrary()
    {
        ASSERT_EQ(makeToneStation(m_dir.file("library") + "/a-first", "back", "Come Back Station",
                                  kTrackSeconds, m_dir.file("tone.wav")),
                  "");
    }

    // The service on the same ports and store every time.
    void startServer()
    {
        if (m_server)
            m_serverLogs.push_back(m_server->log());
        const std::string ready = m_dir.file("ready");
        fs::remove(ready);
        const QStringList args = {"--library",
                                  QString::fromStdString(m_dir.file("library")),
                                  "--db",
                                  QString::fromStdString(m_dir.file("store.db")),
                                  "--address",
                                  "127.0.0.1",
                                  "--port",
                                  QString::number(m_udpPort),
                                  "--http-port",
                                  QString::number(m_httpPort),
                                  "--ready-file",
                                  QString::fromStdString(ready),
                                  "--fast-hashes",
                                  "--pane-every",
                                  "0",
                                  "--rescan-seconds",
                                  "0"};
        m_server = std::make_unique<Child>(
            kBinaryDir + "/server/velkari-server", args, QProcessEnvironment::systemEnvironment(),
            m_dir.file("server" + std::to_string(m_serverLogs.size()) + ".log"));
        ASSERT_TRUE(m_server->started());
        ASSERT_TRUE(
            waitUntil([&] { return readFile(ready).find("http=") != std::string::npos; }, 20s))
            << "the service did not get ready";
    }

    void startPlayerAndRegister()
    {
        m_player = std::make_unique<Child>(
            kBinaryDir + "/src/velkari",
            QStringList{"--server", QStringLiteral("127.0.0.1:%1").arg(m_udpPort), "--local-port",
                        QString::number(freeUdpPort()), "--web-base",
                        QStringLiteral("http://127.0.0.1:%1/").arg(m_httpPort), "--audio-output",
                        "pulse"},
            m_home->playerEnvironment(m_display), m_dir.file("player.log"), m_home->home);
        ASSERT_TRUE(m_player->started());
        ASSERT_EQ(registerOnTheForm(m_user, "comeback@example.org"), "");
    }

    std::size_t recordedWindows() const
    {
        return readRecording(m_recording, kRecordRate).samples.size() /
               static_cast<size_t>(kWindowSeconds * kRecordRate);
    }

    // Seconds from `from` (a window of the recording) to a second of tone, or
    // nothing within the limit.
    std::optional<double> secondsToSound(size_t from)
    {
        std::optional<size_t> at;
        waitUntil(
            [&] {
                at = soundFrom(toneWindows(readRecording(m_recording, kRecordRate)), from);
                return at.has_value();
            },
            std::chrono::milliseconds(static_cast<int>(kComebackLimitSeconds * 1000)), 250ms);
        if (!at)
            return std::nullopt;
        return double(*at - from) * kWindowSeconds;
    }

    test::TempDir m_dir;
    std::unique_ptr<PrivateHome> m_home;
    std::string m_user;
    QString m_display;
    std::string m_recording;
    int m_udpPort = 0;
    int m_httpPort = 0;
    std::vector<std::string> m_serverLogs;
    std::unique_ptr<Child> m_server;
    std::unique_ptr<Child> m_player;
};

TEST_F(ComeBack, TheListenerIsHeardAgainAfterALateStartARestartAndACrash)
{
    ASSERT_NO_FATAL_FAILURE(makeLibrary());
    m_recording = m_dir.file("sink.raw");
    Child recorder("parec",
                   {"-d", "null.monitor", "--format=s16le", "--channels=1",
                    QStringLiteral("--rate=%1").arg(kRecordRate), "--latency-msec=50",
                    QString::fromStdString(m_recording)},
                   QProcessEnvironment::systemEnvironment(), m_dir.file("parec.log"));
    ASSERT_TRUE(recorder.started());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(m_recording); }, 5s));

    // The player first; the service only 20 s later.
    ASSERT_NO_FATAL_FAILURE(startPlayerAndRegister());
    std::this_thread::sleep_for(20s);
    const size_t upWindow = recordedWindows();
    ASSERT_NO_FATAL_FAILURE(startServer());
    const std::optional<double> lateStart = secondsToSound(upWindow);
    ASSERT_TRUE(lateStart) << "the player never reached a service started late";
    std::fprintf(stderr, "comeback: started 20 s late, sound %.2f s after the service\n",
                 *lateStart);

    struct Outage
    {
        const char* name;
        int signal;
    };
    for (const Outage& o : {Outage{"SIGTERM restart", SIGTERM}, Outage{"SIGKILL crash", SIGKILL}}) {
        SCOPED_TRACE(o.name);
        // Down for 5 s in the middle of a track, then up again on the same ports.
        std::this_thread::sleep_for(std::chrono::milliseconds(kTrackSeconds * 1000 / 2));
        if (o.signal == SIGKILL)
            m_server->kill();
        else
            m_server->stop(10s);
        ASSERT_FALSE(m_server->running());
        std::this_thread::sleep_for(5s);
        const size_t backWindow = recordedWindows();
        ASSERT_NO_FATAL_FAILURE(startServer());
        // What played on from the sink's buffer at the stop is over by now.
        const std::optional<double> back = secondsToSound(backWindow);
        ASSERT_TRUE(back) << "no sound within " << kComebackLimitSeconds << " s of the service";
        std::fprintf(stderr, "comeback: %s, down 5 s, sound %.2f s after the service was back\n",
                     o.name, *back);
        EXPECT_LT(*back, kComebackLimitSeconds);
    }
    recorder.stop();
    EXPECT_TRUE(m_player->running()) << "the player ended";
}

// The longest run of near silence, in seconds, between the first and the last
// sound of a recording, measured in windows of 10 ms.
double longestHole(const Recording& r)
{
    const size_t n = static_cast<size_t>(r.rate / 100);
    std::vector<bool> loud;
    for (size_t start = 0; start + n <= r.samples.size(); start += n) {
        double sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += double(r.samples[start + i]) * r.samples[start + i];
        loud.push_back(std::sqrt(sum / double(n)) / 32768.0 >= 0.01);
    }
    const auto first = std::find(loud.begin(), loud.end(), true);
    const auto last = std::find(loud.rbegin(), loud.rend(), true).base();
    size_t longest = 0, run = 0;
    for (auto it = first; it < last; ++it) {
        run = *it ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return double(longest) / 100.0;
}

TEST_F(ComeBack, ServiceTrackChangesLeaveNoHoleAtTheSink)
{
    ASSERT_NO_FATAL_FAILURE(makeLibrary());
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startPlayerAndRegister());
    m_recording = m_dir.file("sink.raw");
    // Recorded once the first track sounds: from then on every change is a join
    // of two service tracks.
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_server->log(), " chose track ") >= 1; }, 30s));
    std::this_thread::sleep_for(1s);
    Child recorder("parec",
                   {"-d", "null.monitor", "--format=s16le", "--channels=1",
                    QStringLiteral("--rate=%1").arg(kRecordRate), "--latency-msec=20",
                    QString::fromStdString(m_recording)},
                   QProcessEnvironment::systemEnvironment(), m_dir.file("parec.log"));
    ASSERT_TRUE(recorder.started());
    const size_t chosenBefore = occurrences(m_server->log(), " chose track ");
    // VELKARI_TRACK_CHANGE_SECONDS listens longer, for measuring by hand.
    const char* set = std::getenv("VELKARI_TRACK_CHANGE_SECONDS");
    const int listenSeconds = set && std::atoi(set) > 0 ? std::atoi(set) : 4 * kTrackSeconds;
    std::this_thread::sleep_for(std::chrono::seconds(listenSeconds));
    recorder.stop();
    const size_t changes = occurrences(m_server->log(), " chose track ") - chosenBefore;
    const Recording heard = readRecording(m_recording, kRecordRate);
    const double hole = longestHole(heard);
    std::fprintf(stderr, "service track changes: %zu in %d s, the longest hole %.2f s\n", changes,
                 listenSeconds, hole);
    EXPECT_GE(changes, 2u);
    // Far above the goal, far below the two seconds a stream restart costs.
    EXPECT_LT(hole, 1.0);
}

} // namespace
} // namespace velkari
