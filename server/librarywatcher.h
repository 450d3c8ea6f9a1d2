#pragma once
// Tells when anything in the library folder changed, so that a library of
// thousands of stations is read again when it changes rather than on a timer.
// Every folder under the root is watched (inotify); folders made later are
// watched at the next watchTree(), which a rescan calls before it reads.

#include <filesystem>
#include <map>
#include <string>

namespace velkari::server {

class LibraryWatcher
{
public:
    explicit LibraryWatcher(std::filesystem::path root);
    ~LibraryWatcher();
    LibraryWatcher(const LibraryWatcher&) = delete;
    LibraryWatcher& operator=(const LibraryWatcher&) = delete;

    // Watches every folder under the root that is not watched yet. False with
    // the reason when a folder cannot be watched (the kernel's watch limit, a
    // file system without notifications): changes may then go unseen.
    bool watchTree(std::string& problem);
    // The descriptor to poll for changes; -1 when watching is not possible.
    int fd() const { return m_fd; }
    // Reads what is pending without waiting; true when any of it changed the
    // library's folders or files.
    bool takeChanges();
    std::size_t folders() const { return m_watched.size(); }

private:
    bool watch(const std::filesystem::path& folder, std::string& problem);

    std::filesystem::path m_root;
    int m_fd = -1;
    std::map<int, std::filesystem::path> m_watched; // by watch descriptor
};

} // namespace velkari::server
