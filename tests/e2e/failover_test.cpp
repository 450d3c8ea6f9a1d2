// The whole player when the instance serving it dies: two velkari-server processes
// on one PostgreSQL store and one shared UDP port, the media on one nginx. The
// instance holding the player's session is killed outright; the other one must
// carry the same conversation on and the sound must not stop.

#include "desktop.h"
#include "server/storetargets.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QStandardPaths>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace velkari {
namespace {

using namespace e2e;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const QString kBinaryDir = QStringLiteral(VELKARI_BINARY_DIR);

// The tone station's tracks are short: the player asks the service for a track
// every two seconds.
// VELKARI_FAILOVER_TRACK_SECONDS makes them longer for measuring by hand.
int trackSeconds()
{
    // Text that is not a number makes atoi return 0, so an unset variable, "abc", "0" and "-3" all
    // give the default of 2 seconds.
    const char* set = std::getenv("VELKARI_FAILOVER_TRACK_SECONDS");
    return set && std::atoi(set) > 0 ? std::atoi(set) : 2;
}
// Passed both to parec and to readRecording. The recording is raw samples with no header, so if
// the two differed, every time and pitch read from it would be off.
constexpr int kRecordRate = 22050;
constexpr double kToneAmplitude = 0.02;
// Silence is measured in whole windows, so results come in steps of 0.25 s. The limit below is
// therefore eight silent windows, and nine (2.25 s) are too many.
constexpr double kWindowSeconds = 0.25;
// The longest silence allowed once the serving instance dies: the other one
// carries the session on at the player's next datagram, so no more than one
// repeat of a request the dead instance swallowed (two seconds).
constexpr double kSilenceSeconds = 2.0;

std::string nginxPath()
{
    // The first path that exists wins. With neither there the result is empty, which SetUp turns
    // into a failure.
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (fs::exists(p))
            return p;
    return {};
}

std::vector<bool> toneWindows(const Recording& r)
{
    return toneStationWindows(r, kWindowSeconds, kToneAmplitude);
}

// Holds the two instances, nginx and the player for one test. The helpers have to run in the order
// makeLibrary, startNginx, startServers, startPlayerAndRegister, because each uses files or ports
// the one before it left in the members.
class Failover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A display, sound server or database cluster that is not there skips the test, while a
        // missing tool further down fails it. The test body does not run in either case, but
        // TearDown still does.
        const char* display = std::getenv("VELKARI_TEST_DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "needs the test display (scripts/test-services)";
        if (!std::getenv("VELKARI_TEST_PULSE"))
            GTEST_SKIP() << "needs the test sound server (scripts/test-services)";
        if (!server::test::postgresCluster())
            GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
        m_display = QString::fromLatin1(display);
        // Set in this process's own environment because the commands run later, xdotool among
        // them, start from systemEnvironment and find the display there.
        qputenv("DISPLAY", display);
        test::coreApp();
        for (const char* tool : {"xdotool", "parec", "sox", "lame"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/setup installs it)";
        m_nginx = nginxPath();
        ASSERT_FALSE(m_nginx.empty()) << "nginx is installed by scripts/setup (nginx-light)";
        // nginx reads the library as whoever it runs as.
        fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));
        // The process id sets the name apart from those of other runs. The test finds this
        // player's lines in the instances' logs by searching for the name.
        m_user = "failover" + std::to_string(::getpid());
        m_database = std::make_unique<server::test::PostgresDatabase>();
    }

    void TearDown() override
    {
        // The children are members, so they are still there at this point: the screenshot shows
        // the screen as the failure left it. SetUp or a helper may have stopped early, hence the
        // null checks before each log is printed.
        if (!HasFailure())
            return;
        fs::create_directories(VELKARI_BINARY_DIR "/e2e");
        takeScreenshot(VELKARI_BINARY_DIR "/e2e/e2e-failover-failure.png");
        for (size_t i = 0; i < m_servers.size(); ++i)
            if (m_servers[i])
                std::fprintf(stderr, "---- instance %zu log\n%s\n", i, m_servers[i]->log().c_str());
        if (m_nginxChild)
            std::fprintf(stderr, "---- nginx log\n%s\n", m_nginxChild->log().c_str());
        if (m_player)
            std::fprintf(stderr, "---- player log\n%s\n", m_player->log().c_str());
    }

    void makeLibrary()
    {
        // makeToneStation returns an error text, so comparing with "" puts its complaint into the
        // failure message. The station lies one level below the library directory that nginx and
        // both instances are given.
        ASSERT_EQ(makeToneStation(m_dir.file("library") + "/a-first", "fail",
                                  "Failover Test Station", trackSeconds(), m_dir.file("tone.wav")),
                  "");
    }

    // The library's media on nginx, configured by the script the README gives.
    void startNginx()
    {
        const std::string run = m_dir.file("nginx");
        fs::create_directories(run);
        // Chosen here and kept in a member because startServers puts it into the media address
        // handed to the instances.
        m_mediaPort = freeTcpPort();
        const std::string conf = m_dir.file("nginx.conf");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELKARI_NGINX_RUNTIME", QString::fromStdString(run));
        const CommandResult made = runCommand(VELKARI_SOURCE_DIR "/server/nginx-media-config",
                                              {QString::fromStdString(m_dir.file("library")),
                                               QString::number(m_mediaPort), "127.0.0.1"},
                                              10s, env);
        // The script's output is the configuration itself, so the exit code is checked before any
        // of it is written to the file.
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // The unnamed stream is closed at the end of this statement, so the whole configuration is
        // on disk before nginx is started with it.
        std::ofstream(conf) << made.output;
        // With "daemon off" and "master_process off" nginx stays the very process started here.
        // Otherwise it would detach or fork workers, and ending the child would not reliably end
        // the server.
        m_nginxChild = std::make_unique<Child>(
            QString::fromStdString(m_nginx),
            QStringList{"-p", QString::fromStdString(run), "-c", QString::fromStdString(conf), "-g",
                        "daemon off; master_process off;"},
            QProcessEnvironment::systemEnvironment(), m_dir.file("nginx.log"));
        ASSERT_TRUE(m_nginxChild->started());
        // A started process need not be listening yet. Bash's /dev/tcp redirection opens a real
        // connection and fails while the port refuses it, so exit code 0 means nginx accepts
        // connections.
        ASSERT_TRUE(waitUntil(
            [&] {
                return runCommand(
                           "bash",
                           {"-c", QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1").arg(m_mediaPort)},
                           2s)
                           .exitCode == 0;
            },
            10s, 200ms))
            << "nginx did not start";
    }

    void startServers()
    {
        // Picked once, outside the loop: both instances must get the same UDP port, since the
        // player knows only this one address and has to reach the survivor through it.
        m_udpPort = freeUdpPort();
        for (size_t i = 0; i < m_servers.size(); ++i) {
            // A file for each instance, so that the second wait cannot be satisfied by what the
            // first instance wrote.
            const std::string ready = m_dir.file("ready" + std::to_string(i));
            // Both instances get the same library, store, UDP port and media address. Only the
            // HTTP port differs: 0 is passed, and the port really in use is read back from the
            // ready file.
            const QStringList args = {"--library",
                                      QString::fromStdString(m_dir.file("library")),
                                      "--store",
                                      QString::fromStdString(m_database->url()),
                                      "--address",
                                      "127.0.0.1",
                                      "--port",
                                      QString::number(m_udpPort),
                                      "--share-port",
                                      "--http-port",
                                      "0",
                                      "--media-base",
                                      QStringLiteral("http://127.0.0.1:%1/").arg(m_mediaPort),
                                      "--ready-file",
                                      QString::fromStdString(ready),
                                      "--fast-hashes",
                                      "--pane-every",
                                      "0",
                                      "--rescan-seconds",
                                      "0"};
            m_servers[i] =
                std::make_unique<Child>(kBinaryDir + "/server/velkari-server", args,
                                        QProcessEnvironment::systemEnvironment(),
                                        m_dir.file("server" + std::to_string(i) + ".log"));
            ASSERT_TRUE(m_servers[i]->started());
            // "http=" is the later of the two fields parsed below, so the wait looks for that one.
            // The next instance is started only after this one is ready.
            ASSERT_TRUE(
                waitUntil([&] { return readFile(ready).find("http=") != std::string::npos; }, 20s))
                << "instance " << i << " did not get ready";
            int udp = 0, http = 0;
            // A line such as "udp=40000 http=41000" fills both numbers and returns 2; a different
            // layout returns less and stops the test here.
            ASSERT_EQ(std::sscanf(readFile(ready).c_str(), "udp=%d http=%d", &udp, &http), 2);
            ASSERT_EQ(udp, m_udpPort);
            m_httpPorts[i] = http;
        }
    }

    // First start: the registration form is typed in on the real window.
    void startPlayerAndRegister()
    {
        // The player is given the shared UDP port, so the test cannot know beforehand which
        // instance will answer; holder() finds out from the logs. The web address is always that
        // of instance 0.
        m_player = std::make_unique<Child>(
            kBinaryDir + "/src/velkari",
            QStringList{"--server", QStringLiteral("127.0.0.1:%1").arg(m_udpPort), "--local-port",
                        QString::number(freeUdpPort()), "--web-base",
                        QStringLiteral("http://127.0.0.1:%1/").arg(m_httpPorts[0]),
                        "--audio-output", "pulse"},
            m_home->playerEnvironment(m_display), m_dir.file("player.log"), m_home->home);
        ASSERT_TRUE(m_player->started());
        ASSERT_EQ(registerOnTheForm(m_user, "failover@example.org"), "");
    }

    // The instance whose log shows this player's registration.
    std::optional<size_t> holder() const
    {
        // Reads the logs afresh on each call, so it can be polled while the registration is still
        // under way. Nothing is returned until one of them has the line.
        for (size_t i = 0; i < m_servers.size(); ++i)
            if (m_servers[i]->log().find(m_user + " registered as user ") != std::string::npos)
                return i;
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so this one stays first: the player, the instances
    // and nginx end before the database and then the directory holding their files go.
    test::TempDir m_dir;
    std::unique_ptr<PrivateHome> m_home;
    std::unique_ptr<server::test::PostgresDatabase> m_database;
    std::string m_user;
    std::string m_nginx;
    QString m_display;
    int m_mediaPort = 0;
    int m_udpPort = 0;
    std::array<int, 2> m_httpPorts{};
    std::unique_ptr<Child> m_nginxChild;
    std::array<std::unique_ptr<Child>, 2> m_servers;
    std::unique_ptr<Child> m_player;
};

TEST_F(Failover, ThePlayerOfAKilledInstancePlaysOnWithoutANewLogin)
{
    // An ASSERT inside a helper returns only from that helper. The wrapper stops the test as well,
    // so no later step runs on a half-made setup.
    ASSERT_NO_FATAL_FAILURE(makeLibrary());
    ASSERT_NO_FATAL_FAILURE(startNginx());
    ASSERT_NO_FATAL_FAILURE(startServers());

    const std::string recordingPath = m_dir.file("sink.raw");
    // Started before the player so that the first tone is on record too. The low latency makes
    // parec deliver in small pieces; otherwise the file would lag behind the sound, and its length
    // could not serve as the moment of the kill.
    Child recorder("parec",
                   {"-d", "null.monitor", "--format=s16le", "--channels=1",
                    QStringLiteral("--rate=%1").arg(kRecordRate), "--latency-msec=50",
                    QString::fromStdString(recordingPath)},
                   QProcessEnvironment::systemEnvironment(), m_dir.file("parec.log"));
    ASSERT_TRUE(recorder.started());
    ASSERT_NO_FATAL_FAILURE(startPlayerAndRegister());

    // Listening on one instance: its log has the player's registration and a
    // chosen track, and the tones are on the sink.
    std::optional<size_t> first;
    // Counts windows with either tone over the whole recording so far; they need not be adjacent.
    // Eight windows make the 2.0 s asked for below.
    const auto toneSeconds = [&] {
        const std::vector<bool> w = toneWindows(readRecording(recordingPath, kRecordRate));
        return kWindowSeconds * double(std::count(w.begin(), w.end(), true));
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            first = holder();
            // The order matters: the index is used only once holder() has found an instance.
            return first && m_servers[*first]->log().find(" chose track ") != std::string::npos &&
                   toneSeconds() >= 2.0;
        },
        30s, 250ms))
        << "the player did not listen; seconds of tone: " << toneSeconds();
    // Turns 0 into 1 and 1 into 0, which works because there are exactly two instances.
    const size_t survivor = 1 - *first;
    // The survivor must not have logged anything about this user yet, or its later lines would not
    // prove a takeover. The space after the name keeps a longer name with the same beginning from
    // matching.
    ASSERT_EQ(m_servers[survivor]->log().find(m_user + " "), std::string::npos)
        << "both instances talked with the player";
    const std::string firstLog = m_servers[*first]->log();
    const std::string registered = m_user + " registered as user ";
    // The id is the rest of the line: "... registered as user 7" gives "7". The text is certain to
    // be found, since holder() chose this log by it.
    const size_t idAt = firstLog.find(registered) + registered.size();
    const std::string userId = firstLog.substr(idAt, firstLog.find('\n', idAt) - idAt);
    ASSERT_FALSE(userId.empty());

    // Killed as a track begins, the worst moment for the stream's remainder.
    const size_t chosen = occurrences(m_servers[*first]->log(), " chose track ");
    ASSERT_TRUE(
        waitUntil([&] { return occurrences(m_servers[*first]->log(), " chose track ") > chosen; },
                  std::chrono::seconds(2 * trackSeconds() + 6), 20ms))
        << "no next track was chosen";
    // SIGKILL leaves the instance no chance to save or announce anything, so the survivor has only
    // what was already in the shared store.
    m_servers[*first]->kill();
    const auto killedAt = Clock::now();
    // Turns the recording's length at the kill into a window index. A window is 5512 samples (0.25
    // × 22050, rounded down), so 220500 samples, or 10 s, give window 40.
    const size_t killWindow = readRecording(recordingPath, kRecordRate).samples.size() /
                              static_cast<size_t>(kWindowSeconds * kRecordRate);

    // The survivor carries the same conversation on from the shared store, with no
    // new login, and goes on choosing tracks with the player.
    const std::string carried = m_user + " session carried on from the shared store";
    // Negative means not seen yet, so that only the first sighting sets the time. It is exact to
    // about one polling step of 100 ms.
    double carriedAfter = -1;
    const bool goesOn = waitUntil(
        [&] {
            const std::string log = m_servers[survivor]->log();
            const size_t at = log.find(carried);
            if (at == std::string::npos)
                return false;
            if (carriedAfter < 0)
                carriedAfter = std::chrono::duration<double>(Clock::now() - killedAt).count();
            // Counts only from the takeover line on, in the same copy of the log in which that
            // line was found. Three choices show that the session keeps going rather than
            // answering once.
            return occurrences(log.substr(at), " chose track ") >= 3;
        },
        std::chrono::seconds(3 * trackSeconds() + 24), 100ms);
    // Stopped before the last reading so that the file no longer grows while it is measured.
    recorder.stop();
    const std::vector<bool> heard = toneWindows(readRecording(recordingPath, kRecordRate));
    // The longest run of windows without a tone in [from, to), in seconds: tone, three silent
    // windows, tone gives 0.75. A silence already under way at from counts only from there.
    const auto longestSilence = [&](size_t from, size_t to) {
        size_t longest = 0, run = 0;
        for (size_t i = from; i < to && i < heard.size(); ++i) {
            run = heard[i] ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        return double(longest) * kWindowSeconds;
    };
    // Between tracks before the kill, for comparison: the first tone on is the start.
    size_t firstTone = 0;
    // Skips the silence while the player started and the form was filled in, which would otherwise
    // pass for a gap between tracks.
    while (firstTone < killWindow && !heard[firstTone])
        ++firstTone;
    const double before = longestSilence(firstTone, killWindow);
    // Runs to the end of the recording, so sound that stops for good after the kill counts as
    // well, not just a gap that closes again.
    const double after = longestSilence(killWindow, heard.size());

    const std::string survivorLog = m_servers[survivor]->log();
    // Checked only now, after the recorder is stopped, and before the figures are printed: past
    // this line carriedAfter is known to have been set.
    ASSERT_TRUE(goesOn) << "the other instance did not carry the conversation on";
    EXPECT_EQ(survivorLog.find("login version"), std::string::npos)
        << "the player logged in again at the other instance";
    std::fprintf(stderr,
                 "failover: the other instance carried the session on %.2f s after the kill; "
                 "longest silence %.2f s after the kill, %.2f s between tracks before it\n",
                 carriedAfter, after, before);
    // A silence of exactly 2.0 s still passes. EXPECT lets the check on the player run even when
    // this one fails.
    EXPECT_LE(after, kSilenceSeconds);
    EXPECT_TRUE(m_player->running()) << "the player ended";
}

} // namespace
} // namespace velkari
