#pragma once
// The single-instance lock: an exclusive flock on a lock file of the user's for one
// data folder, so players with folders of their own run side by side. The kernel
// drops the lock when the holder dies, so a killed copy never blocks a new start.

#include <string>

namespace velkari {

class InstanceLock
{
public:
    // $XDG_RUNTIME_DIR/velkari-player-HASH.lock, or /tmp/velkari-player-UID-HASH.lock;
    // HASH stands for the data folder's absolute path.
    static std::string defaultPath(const std::string& dataDir);
    // HASH: the same for every spelling of one folder, in every build of the program.
    static std::string folderKey(const std::string& dataDir);

    explicit InstanceLock(std::string path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock; false when another one does (or
    // the lock file cannot be opened, which is treated as "go ahead": see .cpp).
    bool acquire();
    bool anotherInstanceRuns() const { return m_otherHolder; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_otherHolder = false;
};

} // namespace velkari
