/*
 * Tests the way a web address gets from the program to a browser: building the argument list,
 * reading desktop entries, choosing between the open action and the default handler, and running
 * programs. The launcher is tried first on a runner that records argument lists and gives prepared
 * answers, then on real shell scripts placed first on PATH. The scripts report through a log file,
 * so those tests compare the log's text and poll for it where a launch runs in the background. The
 * last tests call the process runner and the page address builders directly.
 */
#include "web/browser.h"
#include "web/serviceurls.h"

#include "support/process.h"
#include "support/tempdir.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>

namespace velkari {
namespace {

using Argv = std::vector<std::string>;

TEST(BrowserCommand, TheUrlIsAlwaysOneArgumentOfItsOwn)
{
    // The space and the ampersand would show up as extra or damaged arguments if the address were
    // split on blanks or passed through a shell.
    const std::string url = "http://example.org/a page?x=1&y=2";
    const struct
    {
        const char* exec;
        // An empty list stands for an Exec line from which no command can be built.
        Argv expected;
    } cases[] = {
        {"firefox %u", {"firefox", url}},
        {"\"/opt/My Browser/browser\" --new-window \"%u\"",
         {"/opt/My Browser/browser", "--new-window", url}},
        {"browser --flag", {"browser", "--flag", url}},
        {"browser %U %i %c", {"browser", url}},
        {"browser --title=100%% %F", {"browser", "--title=100%", url}},
        {"sh -c \"echo \\\"x\\\"\" %u", {"sh", "-c", "echo \"x\"", url}},
        {"", {}},
        // No program before the address: the address must never become the program.
        {"%u", {}},
        {"%i %F %u", {}},
        {"%u browser", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(browserCommand(c.exec, url), c.expected);
    }
}

TEST(BrowserCommand, OnlyWebAddressesAreOpened)
{
    EXPECT_TRUE(isWebAddress("http://a.b/"));
    // The scheme is compared without regard to case, so the upper-case form passes too.
    EXPECT_TRUE(isWebAddress("HTTPS://a.b/x"));
    EXPECT_FALSE(isWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(isWebAddress("javascript:alert(1)"));
    // Text that begins with a dash could be taken for an option by the program that receives it.
    EXPECT_FALSE(isWebAddress("--help"));
    EXPECT_FALSE(isWebAddress("http://"));
    EXPECT_FALSE(isWebAddress("http://a.b/\nsecond line"));
}

TEST(DesktopEntry, ExecIsReadFromTheMainGroupOnly)
{
    // Wrong Exec lines stand both before and after the main group, so neither the first nor the
    // last match in the text gives the right answer. The blanks around the equals sign must not
    // end up in the value.
    const char* text = "[Desktop Action new]\nExec=wrong\n\n[Desktop Entry]\nName=B\n"
                       "Exec = browser %u\n[Other]\nExec=also wrong\n";
    EXPECT_EQ(desktopEntryExec(text), std::optional<std::string>("browser %u"));
    EXPECT_EQ(desktopEntryExec("[Desktop Entry]\nName=x\n"), std::nullopt);
}

// Stands in for real processes: each call stores its argument list, and the test sets the answers
// beforehand through the public fields.
class RecordingRunner final : public ProcessRunner
{
public:
    int watch(const Argv& argv, std::chrono::milliseconds, std::stop_token) override
    {
        // The lock is needed here because OpenInBrowser reaches this method from launch threads.
        // The tests that reach capture and spawn do so through openNow on their own thread.
        std::lock_guard lock(mutex);
        runs.push_back(argv);
        return runStatus;
    }
    std::optional<std::string> capture(const Argv& argv) override
    {
        captures.push_back(argv);
        return captureOutput;
    }
    bool spawn(const Argv& argv) override
    {
        spawns.push_back(argv);
        return true;
    }
    std::mutex mutex;
    // Zero lets the open action succeed; the tests set 3 to push the launcher on to its fallback.
    int runStatus = 0;
    std::optional<std::string> captureOutput;
    std::vector<Argv> runs, captures, spawns;
};

TEST(BrowserLauncher, TheDesktopOpenActionComesFirst)
{
    RecordingRunner runner;
    BrowserLauncher launcher(runner, {"/nonexistent"});
    EXPECT_TRUE(launcher.openNow("http://example.org/x y"));
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ(runner.runs, (std::vector<Argv>{{"xdg-open", "http://example.org/x y"}}));
    EXPECT_TRUE(runner.captures.empty());
}

TEST(BrowserLauncher, FallsBackToTheDefaultHtmlHandler)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("applications"));
    std::ofstream(dir.file("applications/web.desktop"))
        << "[Desktop Entry]\nExec=/usr/bin/web --private \"%u\"\n";
    RecordingRunner runner;
    runner.runStatus = 3;
    // The line break is what a real command would print after the name; the launcher has to drop
    // it to find web.desktop in the applications folder.
    runner.captureOutput = "web.desktop\n";
    BrowserLauncher launcher(runner, {dir.path()});
    EXPECT_TRUE(launcher.openNow("https://example.org/"));
    EXPECT_EQ(runner.captures, (std::vector<Argv>{{"xdg-mime", "query", "default", "text/html"}}));
    EXPECT_EQ(runner.spawns,
              (std::vector<Argv>{{"/usr/bin/web", "--private", "https://example.org/"}}));
}

TEST(BrowserLauncher, RefusesOtherSchemesAndHandlerPaths)
{
    RecordingRunner runner;
    runner.runStatus = 3;
    // The handler's name climbs out of the applications folder, and nothing may be spawned for it.
    runner.captureOutput = "../../etc/evil.desktop";
    BrowserLauncher launcher(runner, {"/tmp"});
    // The refusal comes back as the return value, and no command has been run for the address.
    EXPECT_FALSE(launcher.OpenInBrowser("file:///etc/passwd"));
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_FALSE(launcher.openNow("http://example.org/"));
    EXPECT_TRUE(runner.spawns.empty());
}

TEST(BrowserLauncher, FinishedLaunchThreadsAreJoinedAtTheNextLaunch)
{
    RecordingRunner runner;
    BrowserLauncher launcher(runner, {"/nonexistent"});
    // The answers arrive on launch threads, so the counter is atomic.
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(launcher.OpenInBrowser("http://example.org/", [&](bool started) {
            EXPECT_TRUE(started);
            ++done;
        }));
    ASSERT_TRUE(test::eventually([&] { return done == 3; }));
    // The last thread may still be between its answer and its end.
    ASSERT_TRUE(test::eventually([&] { return launcher.launchesKept() == 0; }));
    // The launch threads wrote to this list under the same lock.
    std::lock_guard lock(runner.mutex);
    EXPECT_EQ(runner.runs.size(), 3u);
}

// Real programs named xdg-open, xdg-mime and a browser, first on PATH. Each writes
// what it did to the log; the foreground one stays until the test ends.
class FakeDesktop : public ::testing::Test
{
protected:
    FakeDesktop()
    {
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::create_directories(dir.file("applications"));
        std::ofstream(dir.file("applications/web.desktop"))
            << "[Desktop Entry]\nExec=" << dir.file("bin/browser") << " %u\n";
        // The body writes to descriptor 3 because script() sends standard output to /dev/null.
        // "3>&1" comes first in the exec line and so saves the original output, which is what a
        // capture reads.
        script("xdg-mime", "echo web.desktop >&3", "3>&1");
        script("browser", "echo \"browser $1\" >>" + dir.file("log"));
        // Kept so that the destructor can put the caller's PATH back.
        m_path = std::getenv("PATH");
        ::setenv("PATH", (dir.file("bin") + ":" + m_path).c_str(), 1);
    }
    ~FakeDesktop() override
    {
        ::setenv("PATH", m_path.c_str(), 1);
        // Ends the sleeping processes noted by foregroundOpen, which would otherwise linger for up
        // to 30 seconds. The folder still exists here, since members are destroyed after the
        // destructor's body.
        std::istringstream pids(test::TempDir::read(dir.file("pids")));
        for (int pid = 0; pids >> pid;)
            ::kill(pid, SIGKILL);
    }
    // Quiet: nothing a script leaves running holds the test's output open.
    void script(const std::string& name, const std::string& body, const std::string& keep = "")
    {
        // The stream below is a temporary and closes at the end of its statement, so the script is
        // complete on disk before it is made executable and run.
        const std::string path = dir.file("bin/" + name);
        std::ofstream(path) << "#!/bin/sh\nexec " << keep << " >/dev/null 2>&1 </dev/null\n"
                            << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // xdg-open in its generic mode: the browser runs in its foreground.
    void foregroundOpen()
    {
        // The sleep goes to the background so that its process id can be written down, and the
        // wait then keeps the script itself in the foreground. "ended" reaches the log only after
        // the sleep is over.
        script("xdg-open", "echo \"open $1\" >>" + dir.file("log") + "; sleep 30 & echo $! >>" +
                               dir.file("pids") + "; wait $!; echo ended >>" + dir.file("log"));
    }
    std::string log() const { return test::TempDir::read(dir.file("log")); }

    test::TempDir dir;
    PosixProcessRunner runner;

private:
    std::string m_path;
};

TEST_F(FakeDesktop, ABrowserInTheForegroundIsStartedNotWaitedFor)
{
    foregroundOpen();
    {
        // The script sleeps for 30 seconds and the watch lasts 300 milliseconds, so the launch
        // must count as started while the program is still running.
        BrowserLauncher launcher(runner, {dir.path()}, std::chrono::milliseconds(300));
        EXPECT_TRUE(launcher.openNow("http://example.org/a"));
        EXPECT_EQ(log(), "open http://example.org/a\n");

        // A launch under way when the player goes: the launcher does not stay for it.
        EXPECT_TRUE(launcher.OpenInBrowser("http://example.org/b"));
        // Waiting for the second address makes sure that its launch is really under way when the
        // launcher is destroyed at the end of this block.
        ASSERT_TRUE(test::eventually([&] { return log().find("/b") != std::string::npos; }));
    }
    // Neither browser has ended, and the fallback never ran.
    EXPECT_EQ(log(), "open http://example.org/a\nopen http://example.org/b\n");
}

TEST_F(FakeDesktop, TheDefaultHandlerRunsOnlyWhenTheOpenActionStartedNothing)
{
    // Exits with a failure well inside the 300 millisecond watch, which tells the launcher that
    // nothing was opened.
    script("xdg-open", "exit 3");
    BrowserLauncher launcher(runner, {dir.path()}, std::chrono::milliseconds(300));
    EXPECT_TRUE(launcher.openNow("http://example.org/c"));
    // The fallback is started, not waited for either: wait for what it writes.
    EXPECT_TRUE(test::eventually([&] { return !log().empty(); }));
    EXPECT_EQ(log(), "browser http://example.org/c\n");
}

TEST(PosixProcessRunner, RunsCapturesAndSpawnsRealPrograms)
{
    PosixProcessRunner runner;
    const std::chrono::milliseconds grace(2000);
    EXPECT_EQ(runner.watch({"true"}, grace, {}), 0);
    EXPECT_EQ(runner.watch({"false"}, grace, {}), 1);
    // A program that cannot be found gives -1, apart from the exit codes 0 and 1 above.
    EXPECT_EQ(runner.watch({"velkari-no-such-program"}, grace, {}), -1);
    // Still running at the end of the watch (quiet, so the test's output ends with it).
    const std::vector<std::string> lingering = {"sh", "-c", "exec >/dev/null 2>&1; sleep 3"};
    EXPECT_EQ(runner.watch(lingering, std::chrono::milliseconds(50), {}),
              ProcessRunner::kStillRunning);
    // A stop requested before the watch begins gives the same answer as a program that outlives
    // its watch.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(runner.watch(lingering, grace, stopped.get_token()), ProcessRunner::kStillRunning);
    EXPECT_EQ(runner.capture({"echo", "one argument, with spaces"}),
              std::optional<std::string>("one argument, with spaces\n"));
    // A failing program yields no value at all, not an empty string.
    EXPECT_EQ(runner.capture({"false"}), std::nullopt);
    EXPECT_TRUE(runner.spawn({"true"}));
    EXPECT_FALSE(runner.spawn({}));
}

TEST(ServiceUrls, PageAddressesOnTheWebBase)
{
    const std::string base = "http://web.example:8080/radio/";
    EXPECT_EQ(ShopPageUrl(base, 12, "axis", -3, 4567890L),
              "http://web.example:8080/radio/start.html?store=12&stn=axis&track=-3&user=4567890");
    EXPECT_EQ(ArtistPageUrl(base, 7), "http://web.example:8080/radio/start.html?artist=7");
    EXPECT_EQ(ReviewsPageUrl(base, 7), "http://web.example:8080/radio/start.html?reviews=7");
    // The help page lies beside the base's last folder, not inside it: "radio/" is replaced by
    // "download/".
    EXPECT_EQ(HelpPageUrl(base), "http://web.example:8080/download/help.html");
}

} // namespace
} // namespace velkari
