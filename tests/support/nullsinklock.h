#pragma once
// Locks that whole-program tests hold around what they share with each other.
// Tests run as separate processes: each lock is a file lock in the run's private
// runtime directory.
//
// NullSinkLock: tests that play to the test server's null sink or change its
// volume hold it while they do, so that one test never turns the sink down while
// another records what was played.
// SessionBusNameLock: tests whose player runs on the run's shared session bus hold
// it while their player runs, so that the player they ask over the bus is theirs.

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace velkari::test {

class RunLock
{
public:
    explicit RunLock(const char* name)
    {
        const char* dir = std::getenv("XDG_RUNTIME_DIR");
        const std::string path =
            std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/" + name;
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~RunLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    int m_fd = -1;
};

class NullSinkLock final : public RunLock
{
public:
    NullSinkLock() : RunLock("velkari-null-sink.lock") {}
};

class SessionBusNameLock final : public RunLock
{
public:
    SessionBusNameLock() : RunLock("velkari-session-bus-name.lock") {}
};

} // namespace velkari::test
