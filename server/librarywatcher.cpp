#include "librarywatcher.h"

#include "library.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace velkari::server {

namespace fs = std::filesystem;

namespace {

// Writes that end, names that come and go, and touches (the scanner keys its
// tag cache by size and time). A write still under way is seen when it closes.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

LibraryWatcher::LibraryWatcher(fs::path root)
    : m_root(std::move(root)), m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

LibraryWatcher::~LibraryWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LibraryWatcher::watch(const fs::path& folder, std::string& problem)
{
    const int wd = inotify_add_watch(m_fd, folder.c_str(), kEvents);
    if (wd < 0) {
        // A folder gone since it was listed is no problem: its parent saw it go.
        if (errno == ENOENT)
            return true;
        problem = "cannot watch " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    m_watched[wd] = folder;
    return true;
}

bool LibraryWatcher::watchTree(std::string& problem)
{
    if (m_fd < 0) {
        problem = std::string("no change notifications: ") + std::strerror(errno);
        return false;
    }
    // Adding a watch that exists returns the same descriptor: a cheap no-op.
    if (!watch(m_root, problem))
        return false;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(
             m_root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !watch(it->path(), problem))
            return false;
    }
    return true;
}

bool LibraryWatcher::takeChanges()
{
    if (m_fd < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_IGNORED) {
                m_watched.erase(e->wd);
                continue;
            }
            // A folder, the watched folder itself, or a queue that ran over (no
            // name: what changed is not known) always counts.
            if ((e->mask & (IN_ISDIR | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) ||
                e->len == 0 || isLibraryFile(fs::path(e->name)))
                changed = true;
        }
    }
    return changed;
}

} // namespace velkari::server
