#pragma once
// Tests that play to the test server's null sink or change its volume hold this
// lock while they do, so that one test never turns the sink down while another
// records what was played. Tests run as separate processes: the lock is a file
// lock in the run's private runtime directory.

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace velkari::test {

class NullSinkLock
{
public:
    NullSinkLock()
    {
        const char* dir = std::getenv("XDG_RUNTIME_DIR");
        const std::string path =
            std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/velkari-null-sink.lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~NullSinkLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NullSinkLock(const NullSinkLock&) = delete;
    NullSinkLock& operator=(const NullSinkLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace velkari::test
