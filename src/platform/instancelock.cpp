/*
 * Keeps one running copy per data folder with an exclusive flock on a file named after a hash of
 * the folder's path. The descriptor stays open while the lock is held, and closing it in the
 * destructor releases the lock.
 */
#include "platform/instancelock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace velkari {

// FNV-1a over the absolute path.
std::string InstanceLock::folderKey(const std::string& dataDir)
{
    std::error_code ec;
    // Links and dots are resolved as far as the path exists, so a folder not yet created still
    // gets a key.
    std::string path =
        std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir, ec), ec);
    if (path.empty())
        path = dataDir;
    // "/data/" and "/data" must hash alike; the root keeps its only slash.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string InstanceLock::defaultPath(const std::string& dataDir)
{
    const std::string key = folderKey(dataDir);
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return std::string(run) + "/velkari-player-" + key + ".lock";
    return "/tmp/velkari-player-" + std::to_string(::getuid()) + "-" + key + ".lock";
}

InstanceLock::InstanceLock(std::string path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::acquire()
{
    // Without O_CLOEXEC a program started from here would inherit the descriptor and could hold
    // the lock after this process ends.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock file we cannot open must not keep the player from running at all.
    if (m_fd < 0)
        return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // Only EWOULDBLOCK shows another holder; a different flock failure lets the player start.
    m_otherHolder = (errno == EWOULDBLOCK);
    if (!m_otherHolder)
        return true;
    ::close(m_fd);
    m_fd = -1;
    return false;
}

} // namespace velkari
