/*
 * Checks that a lock file admits one process at a time and that the lock ends with its holder,
 * whether the object is destroyed or the process is killed. The rivals are forked children, which
 * report back through their exit status or a pipe.
 */
#include "platform/instancelock.h"

#include "support/tempdir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velkari {
namespace {

// Runs acquire() in a fresh child process; its exit status says whether it got in.
bool otherProcessAcquires(const std::string& path)
{
    pid_t pid = fork();
    if (pid == 0) {
        InstanceLock lock(path);
        // _exit() skips the exit handlers and buffered output the child inherited from the test
        // program.
        _exit(lock.acquire() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLock, ASecondProcessIsRefusedWhileTheFirstHoldsTheLock)
{
    test::TempDir dir;
    const std::string path = dir.file("player.lock");
    {
        InstanceLock first(path);
        ASSERT_TRUE(first.acquire());
        EXPECT_FALSE(otherProcessAcquires(path));
    }
    EXPECT_TRUE(otherProcessAcquires(path)) << "released when the holder goes";
}

TEST(InstanceLock, ANewStartSucceedsAfterTheHolderWasKilled)
{
    test::TempDir dir;
    const std::string path = dir.file("player.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        InstanceLock lock(path);
        char ok = lock.acquire() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char got = 0;
    // Blocks until the child has tried the lock, so the checks below cannot run too early.
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    EXPECT_FALSE(otherProcessAcquires(path));
    kill(holder, SIGKILL);
    // kill() only sends the signal; waiting makes sure the holder is gone before the next
    // acquire().
    waitpid(holder, nullptr, 0);
    InstanceLock after(path);
    EXPECT_TRUE(after.acquire());
    close(ready[0]);
    close(ready[1]);
}

} // namespace
} // namespace velkari
