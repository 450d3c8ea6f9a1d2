#include "web/browser.h"
#include "web/serviceurls.h"

#include "support/tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using Argv = std::vector<std::string>;

TEST(BrowserCommand, TheUrlIsAlwaysOneArgumentOfItsOwn)
{
    const std::string url = "http://example.org/a page?x=1&y=2";
    const struct
    {
        const char* exec;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(browserCommand(c.exec, url), c.expected);
    }
}

TEST(BrowserCommand, OnlyWebAddressesAreOpened)
{
    EXPECT_TRUE(isWebAddress("http://a.b/"));
    EXPECT_TRUE(isWebAddress("HTTPS://a.b/x"));
    EXPECT_FALSE(isWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(isWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(isWebAddress("--help"));
    EXPECT_FALSE(isWebAddress("http://"));
    EXPECT_FALSE(isWebAddress("http://a.b/\nsecond line"));
}

TEST(DesktopEntry, ExecIsReadFromTheMainGroupOnly)
{
    const char* text = "[Desktop Action new]\nExec=wrong\n\n[Desktop Entry]\nName=B\n"
                       "Exec = browser %u\n[Other]\nExec=also wrong\n";
    EXPECT_EQ(desktopEntryExec(text), std::optional<std::string>("browser %u"));
    EXPECT_EQ(desktopEntryExec("[Desktop Entry]\nName=x\n"), std::nullopt);
}

class RecordingRunner final : public ProcessRunner
{
public:
    int run(const Argv& argv) override
    {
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
    int runStatus = 0;
    std::optional<std::string> captureOutput;
    std::vector<Argv> runs, captures, spawns;
};

TEST(BrowserLauncher, TheDesktopOpenActionComesFirst)
{
    RecordingRunner runner;
    BrowserLauncher launcher(runner, {"/nonexistent"});
    EXPECT_TRUE(launcher.openNow("http://example.org/x y"));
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
    runner.captureOutput = "../../etc/evil.desktop";
    BrowserLauncher launcher(runner, {"/tmp"});
    EXPECT_FALSE(launcher.OpenInBrowser("file:///etc/passwd"));
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_FALSE(launcher.openNow("http://example.org/"));
    EXPECT_TRUE(runner.spawns.empty());
}

TEST(PosixProcessRunner, RunsCapturesAndSpawnsRealPrograms)
{
    PosixProcessRunner runner;
    EXPECT_EQ(runner.run({"true"}), 0);
    EXPECT_EQ(runner.run({"false"}), 1);
    EXPECT_EQ(runner.run({"velkari-no-such-program"}), -1);
    EXPECT_EQ(runner.capture({"echo", "one argument, with spaces"}),
              std::optional<std::string>("one argument, with spaces\n"));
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
    EXPECT_EQ(HelpPageUrl(base), "http://web.example:8080/download/help.html");
}

} // namespace
} // namespace velkari
