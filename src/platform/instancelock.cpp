/*
 * Holds an exclusive flock on a file while the object lives, so a second start can notice the
 * first.
 */
#include "platform/instancelock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velkari {

std::string InstanceLock::defaultPath()
{
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return std::string(run) + "/velkari-player.lock";
    // The user id keeps different users' locks apart in the shared directory.
    return "/tmp/velkari-player-" + std::to_string(::getuid()) + ".lock";
}

InstanceLock::InstanceLock(std::string path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::acquire()
{
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock file we cannot open must not keep the player from running at all.
    if (m_fd < 0)
        return true;
    // LOCK_NB fails at once instead of waiting for the holder. On success the descriptor stays
    // open, because closing it would release the lock.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    m_otherHolder = (errno == EWOULDBLOCK);
    if (!m_otherHolder)
        return true;
    ::close(m_fd);
    m_fd = -1;
    return false;
}

} // namespace velkari
