/*
 * Checks the player from its command line to its exit: how arguments become Options, which of them
 * outlast a run, and how a run ends when it is told to quit or is killed. Many tests drive
 * CPlayerApp in this process with a callback that stands where the window would be; InitInstance()
 * calls it and saves afterwards, so a second CPlayerApp on the same folders shows what was stored.
 * Tests of the instance lock and of signals start the built program as a child. The fixture gives
 * both kinds temporary folders and a session bus address that leads nowhere.
 */
#include "app/application.h"
#include "app/options.h"

#include "platform/instancelock.h"
#include "support/coreapp.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <QEvent>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace velkari {
namespace {

using namespace std::chrono_literals;

TEST(Options, CommandLine)
{
    Options o = parseOptions({"--data-dir", "/d", "--server=h.example:99", "--local-port", "4000",
                              "--web-base", "http://w.example", "--audio-output", "wav:/tmp/x.wav",
                              "--ca-file=/etc/velkari/ca.pem"});
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.server, std::optional<std::string>("h.example:99"));
    EXPECT_EQ(o.localPort, std::optional<int>(4000));
    EXPECT_EQ(o.webBase, std::optional<std::string>("http://w.example/"));
    EXPECT_EQ(o.audioOutput, std::optional<std::string>("wav:/tmp/x.wav"));
    EXPECT_EQ(o.caFile, std::optional<std::string>("/etc/velkari/ca.pem"));

    // Each list must leave an error: ports outside 1 to 65535 or with trailing letters, options
    // without their value, an unknown name, and scales that are neither a positive number nor
    // auto.
    for (auto bad : std::vector<std::vector<std::string>>{{"--local-port", "0"},
                                                          {"--local-port", "70000"},
                                                          {"--local-port", "12x"},
                                                          {"--server"},
                                                          {"--ca-file"},
                                                          {"--bogus"},
                                                          {"--scale", "0"},
                                                          {"--scale", "big"},
                                                          {"--scale"}}) {
        SCOPED_TRACE(bad[0]);
        EXPECT_FALSE(parseOptions(bad).error.empty());
    }
    EXPECT_TRUE(parseOptions({"--help"}).help);
    Options version = parseOptions({"--version"});
    EXPECT_TRUE(version.version && version.error.empty()) << version.error;
    EXPECT_TRUE(std::regex_match(versionText(), std::regex("velkari [0-9]+\\.[0-9]+\n")))
        << versionText();
    EXPECT_EQ(std::string(usageText()).back(), '\n');

    // Anything that is not an option is something to play; "--" ends the options.
    Options files = parseOptions({"a.mp3", "--scale", "2", "http://h/s", "-", "--", "--odd.mp3"});
    EXPECT_TRUE(files.error.empty()) << files.error;
    // The 2 belongs to --scale and is no file, a lone "-" counts as an input, and --odd.mp3 is
    // accepted only because it follows "--".
    EXPECT_EQ(files.open, (std::vector<std::string>{"a.mp3", "http://h/s", "-", "--odd.mp3"}));
    EXPECT_TRUE(files.scaleGiven);
    EXPECT_EQ(files.scale, std::optional<int>(2));
    Options automatic = parseOptions({"--scale=auto"});
    // auto is stored as given but without a number, which keeps it apart from no --scale at all:
    // the first clears a remembered scale, the second leaves it in force.
    EXPECT_TRUE(automatic.scaleGiven);
    EXPECT_EQ(automatic.scale, std::nullopt);
    EXPECT_FALSE(parseOptions({}).scaleGiven);
}

// Each test runs in its own process (ctest), so the environment is ours to set.
class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    }
    std::string prefsPath() const { return home.file("config/Velkari/Player/prefs"); }
    Options options() const
    {
        Options o;
        o.dataDir = home.file("data");
        return o;
    }
    // Repeats the folders of SetUp() for a child process, so that parent and child look at the
    // same files and the same lock; the offscreen platform lets the real program open its window
    // without a display.
    std::vector<std::string> childEnv() const
    {
        return {"XDG_CONFIG_HOME=" + home.file("config"), "XDG_RUNTIME_DIR=" + home.path(),
                "QT_QPA_PLATFORM=offscreen", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    }
    // The data folder stands at index 2, and the test of two copies replaces it there, so new
    // arguments belong at the end.
    std::vector<std::string> playerArgv() const
    {
        return {std::string(VELKARI_BINARY_DIR) + "/src/velkari", "--data-dir", home.file("data"),
                "--audio-output", "null"};
    }
    // Finds out by trying to take the lock itself: a failed acquire() means another copy has it.
    // An empty dataDir means the fixture's own folder. Tests poll this to learn that a child has
    // started.
    bool lockIsHeld(const std::string& dataDir = {}) const
    {
        InstanceLock probe(
            InstanceLock::defaultPath(dataDir.empty() ? home.file("data") : dataDir));
        return !probe.acquire();
    }

    test::TempDir home;
};

TEST_F(ApplicationTest, EveryNormalRunCountsOnceAndSavesAtExit)
{
    int seenInWindow = -1;
    for (int run = 1; run <= 2; ++run) {
        CPlayerApp app(options(), [&](CPlayerApp& a) {
            seenInWindow = a.state().settings.runCounter;
            // Only the first run can expect no file, since the second finds the one the first
            // saved at its exit.
            EXPECT_FALSE(std::filesystem::exists(prefsPath()) && run == 1)
                << "nothing is written before the window closes";
        });
        EXPECT_EQ(app.InitInstance(), 0);
        EXPECT_EQ(seenInWindow, run);
    }
    EXPECT_TRUE(std::filesystem::exists(home.file("data/MyStation.dat")));
    CPlayerApp third(options(), [](CPlayerApp&) {});
    third.InitInstance();
    EXPECT_EQ(third.state().settings.runCounter, 3);
}

TEST_F(ApplicationTest, CommandLineAddressesApplyToThisRunOnly)
{
    Options o = options();
    o.server = "10.1.2.3:4000";
    o.localPort = 5000;
    CPlayerApp app(o, [](CPlayerApp& a) {
        EXPECT_EQ(a.serverAddress(), "10.1.2.3:4000");
        EXPECT_EQ(a.localPort(), 5000);
    });
    app.InitInstance();
    CPlayerApp later(options(),
                     [](CPlayerApp& a) { EXPECT_EQ(a.serverAddress(), kDefaultServerSetting); });
    later.InitInstance();
}

TEST_F(ApplicationTest, TheWebAddressOfTheCommandLineIsNotStored)
{
    Options o = options();
    o.webBase = "http://elsewhere.example/";
    CPlayerApp app(o, [](CPlayerApp& a) {
        EXPECT_EQ(fieldText(a.state().settings.webBaseUrl), "http://elsewhere.example/");
    });
    app.InitInstance();
    CPlayerApp later(options(), [](CPlayerApp& a) {
        EXPECT_EQ(fieldText(a.state().settings.webBaseUrl), kDefaultWebBaseUrl);
    });
    later.InitInstance();
}

TEST_F(ApplicationTest, AChosenScaleIsKeptUntilAutoIsChosen)
{
    // The runs follow each other on the same folders, so each row depends on those before it: 3 is
    // chosen, still holds when nothing is given, is dropped by auto, and stays dropped in the last
    // run.
    const struct
    {
        bool given;
        std::optional<int> scale;
        std::optional<int> inForce;
    } runs[] = {{false, std::nullopt, std::nullopt},
                {true, 3, 3},
                {false, std::nullopt, 3},
                {true, std::nullopt, std::nullopt},
                {false, std::nullopt, std::nullopt}};
    for (const auto& r : runs) {
        Options o = options();
        o.scaleGiven = r.given;
        o.scale = r.scale;
        // -1 is neither an empty value nor a scale in the table, so a callback that never ran
        // fails the comparison.
        std::optional<int> seen = -1;
        CPlayerApp app(o, [&](CPlayerApp& a) { seen = a.faceScale(); });
        app.InitInstance();
        EXPECT_EQ(seen, r.inForce);
    }
}

TEST_F(ApplicationTest, APlayerBesideALocalServiceTakesAFreePort)
{
    // Port 0 leaves the choice to the system. It is expected where the server is on this machine
    // and the player would take the server's own port: 3167 by default, or 4000 when both name it.
    // A remote server on 3167 is no conflict, and a given 5000 is kept.
    const struct
    {
        const char* server;
        std::optional<int> localPort;
        int expected;
    } cases[] = {
        {"127.0.0.1:3167", std::nullopt, 0},
        {"localhost", std::nullopt, 0},
        {"127.0.0.1:4000", std::nullopt, 3167},
        {"127.0.0.1:4000", 4000, 0},
        {"radio.example.org:3167", std::nullopt, 3167},
        {"127.0.0.1:3167", 5000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        Options o = options();
        o.server = c.server;
        o.localPort = c.localPort;
        CPlayerApp app(o, [&](CPlayerApp& a) { EXPECT_EQ(a.localPort(), c.expected); });
        app.InitInstance();
    }
}

// Without a session bus the running copy cannot be handed over to: the second
// copy of the same data folder says so and ends; one with a folder of its own runs.
TEST_F(ApplicationTest, ASecondCopySaysWhyItEndsAnotherFolderRunsBesideAndAKilledCopySavesNothing)
{
    test::ChildProcess first(playerArgv(), childEnv());
    ASSERT_TRUE(test::eventually([&] { return lockIsHeld(); }, 30s))
        << "the first copy never started";

    // exec puts the player in the shell's place, so the exit code waited for is the player's own;
    // the shell is there only to send its error output to a file.
    std::string command = "exec";
    for (const std::string& a : playerArgv())
        command += " '" + a + "'";
    const std::string said = home.file("second.txt");
    test::ChildProcess second({"/bin/sh", "-c", command + " 2>'" + said + "'"}, childEnv());
    EXPECT_EQ(second.waitExit(30s), 1);
    const std::string text = test::TempDir::read(said);
    EXPECT_NE(text.find("is running already, but it does not answer on the session bus"),
              std::string::npos)
        << text;
    EXPECT_TRUE(first.running());

    std::vector<std::string> beside = playerArgv();
    beside[2] = home.file("other-data");
    test::ChildProcess other(beside, childEnv());
    EXPECT_TRUE(test::eventually([&] { return lockIsHeld(home.file("other-data")); }, 30s))
        << "a player of another data folder is refused";
    EXPECT_TRUE(other.running());
    other.kill(SIGKILL); // ended as the first is below: neither stores anything
    EXPECT_TRUE(first.running());

    first.kill(SIGKILL);
    // Both copies had the same config folder, so an orderly exit of either would have left the
    // file here.
    EXPECT_FALSE(std::filesystem::exists(prefsPath())) << "a killed run stores nothing";

    // SIGKILL gives the first copy no chance to release its lock, so this also shows that a lock
    // does not outlive its process.
    test::ChildProcess third(playerArgv(), childEnv());
    EXPECT_TRUE(test::eventually([&] { return lockIsHeld(); }, 30s))
        << "a new copy starts after the first was killed";
    EXPECT_TRUE(third.running());
}

// Logout, shutdown, kill and Ctrl+C: the real program ends by itself and has
// written both files, at the first-start form and in the running window.
TEST_F(ApplicationTest, QuitSignalsEndTheRealPlayerAsExitDoes)
{
    const std::string dat = home.file("data/MyStation.dat");
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // Removed before each signal, so that finding them later proves this run wrote them.
        std::filesystem::remove(prefsPath());
        std::filesystem::remove(dat);
        test::ChildProcess player(playerArgv(), childEnv());
        ASSERT_TRUE(test::eventually([&] { return lockIsHeld(); }, 30s));
        player.kill(signal);
        EXPECT_EQ(player.waitExit(0ms), 0) << "ended by the signal, not by itself";
        EXPECT_TRUE(std::filesystem::exists(prefsPath()));
        EXPECT_TRUE(std::filesystem::exists(dat));
    }

    // An account that needs no form, and no connecting: the window itself runs.
    CPlayerApp seed(options(), [](CPlayerApp& a) {
        setField(a.state().settings.userName, "jane");
        a.state().settings.accountConfirmed = 1;
        a.state().settings.autoconnect = 0;
    });
    seed.InitInstance();
    // The prefs file stays, and with it the seeded account; this one must be written anew by the
    // window's run.
    std::filesystem::remove(dat);
    // The bus's note that it offers no media controls is the last word before the
    // window's loop: a signal after it is read by that loop.
    std::string command = "exec";
    for (const std::string& a : playerArgv())
        command += " '" + a + "'";
    const std::string said = home.file("said.txt");
    std::vector<std::string> env = childEnv();
    env.push_back("QT_LOGGING_RULES=velkari.bus.info=true");
    test::ChildProcess player({"/bin/sh", "-c", command + " 2>'" + said + "'"}, env);
    ASSERT_TRUE(test::eventually(
        [&] { return test::TempDir::read(said).find("no session bus") != std::string::npos; }, 30s))
        << test::TempDir::read(said);
    player.kill(SIGTERM);
    EXPECT_EQ(player.waitExit(0ms), 0);
    EXPECT_TRUE(std::filesystem::exists(dat));
    CPlayerApp after(options(), [](CPlayerApp& a) {
        EXPECT_EQ(fieldText(a.state().settings.userName), "jane");
        // The count restarted when the loop last removed the files: the SIGINT run was 1, the
        // seeding 2, the window 3, and this run is 4.
        EXPECT_EQ(a.state().settings.runCounter, 4)
            << "the last form run, the seeding and the window";
    });
    after.InitInstance();
}

// The session manager ends a program with a Quit event to the application.
TEST_F(ApplicationTest, TheSessionManagersQuitSavesAndEndsTheRun)
{
    test::coreApp();
    bool savedAtOnce = false;
    CPlayerApp app(options(), [&](CPlayerApp& a) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        // Must be read inside the callback, because InitInstance() saves at exit anyway and a
        // later look would prove nothing. sendEvent() delivers before it returns, so the save has
        // happened by now if the event caused it.
        savedAtOnce = std::filesystem::exists(prefsPath());
        EXPECT_TRUE(a.quitRequested());
    });
    app.InitInstance();
    EXPECT_TRUE(savedAtOnce);
}

} // namespace
} // namespace velkari
