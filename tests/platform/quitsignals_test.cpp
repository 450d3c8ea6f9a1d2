// Signals that ask the program to quit arrive as a call on the event loop's
// thread; inherited "ignore" is kept; a second signal is not held back.
#include "platform/quitsignals.h"

#include "support/coreapp.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velkari {
namespace {

TEST(QuitSignals, EachQuitSignalBecomesOneCallOnTheEventLoop)
{
    test::coreApp();
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        std::vector<int> heard;
        QuitSignals watcher([&](int s) { heard.push_back(s); });
        ASSERT_TRUE(watcher.active());
        ::raise(signal);
        EXPECT_TRUE(heard.empty()) << "not inside the signal handler";
        EXPECT_TRUE(test::pumpUntil([&] { return !heard.empty(); }));
        EXPECT_EQ(heard, std::vector<int>{signal});
    }
}

TEST(QuitSignals, ASignalIgnoredFromTheStartStaysIgnored)
{
    test::coreApp();
    ::signal(SIGHUP, SIG_IGN);
    int calls = 0;
    {
        QuitSignals watcher([&](int) { ++calls; });
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        EXPECT_TRUE(test::pumpUntil([&] { return calls > 0; }));
    }
    EXPECT_EQ(calls, 1) << "only SIGTERM was heard";
    ::signal(SIGHUP, SIG_DFL);
}

TEST(QuitSignals, ASecondSignalWhileTheFirstIsHandledEndsTheProcess)
{
    test::coreApp();
    QuitSignals watcher([](int) {});
    const pid_t child = ::fork();
    if (child == 0) {
        // The first is only written down for the event loop, which never runs here.
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

} // namespace
} // namespace velkari
