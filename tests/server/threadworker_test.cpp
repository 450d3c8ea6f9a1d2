#include "threadworker.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>

namespace velkari::server {
namespace {

// Runs the done parts of the jobs that finished until `count` have run, or a
// deadline passes.
void runDone(ThreadWorker& worker, const int& doneCount, int count)
{
    for (int turns = 0; doneCount < count && turns < 100; ++turns) {
        pollfd fd{worker.notifyFd(), POLLIN, 0};
        if (poll(&fd, 1, 100) > 0)
            worker.runFinished();
    }
}

// The worker is the jobs' error boundary: a part that throws is logged and
// counted, and nothing else is lost (the job's done part, the other jobs).
TEST(ThreadWorker, AJobThatThrowsIsCountedAndCostsNothingElse)
{
    ThreadWorker worker(2, 16);
    std::vector<std::string> lines;
    worker.setFailureLog([&](const std::string& line) { lines.push_back(line); });
    int done = 0;
    bool afterFailedWork = false;
    worker.submit([] { throw std::runtime_error("the store went away"); },
                  [&] {
                      afterFailedWork = true;
                      ++done;
                  });
    worker.submit([] {},
                  [&] {
                      ++done;
                      throw std::runtime_error("a continuation failed");
                  });
    worker.submit([] {}, [&] { ++done; });
    runDone(worker, done, 3);
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(afterFailedWork);
    EXPECT_EQ(worker.failures(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    const std::string both = lines[0] + lines[1];
    EXPECT_NE(both.find("the store went away"), std::string::npos) << both;
    EXPECT_NE(both.find("a continuation failed"), std::string::npos) << both;
    EXPECT_FALSE(worker.busy());
}

} // namespace
} // namespace velkari::server
