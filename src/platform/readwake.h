#pragma once
// Brings the user-interface thread's loop round when a descriptor has something
// to read, for a reader that reads on its own ticks: the watch goes quiet once it
// has fired (left on, the waiting bytes would fire it without end) and is armed
// again by the next watch, after the reader has read.

#include <memory>

class QSocketNotifier;

namespace velkari {

class ReadWake
{
public:
    ReadWake();
    ~ReadWake();
    ReadWake(const ReadWake&) = delete;
    ReadWake& operator=(const ReadWake&) = delete;

    // Watches fd from now on (-1: nothing); the same fd is armed again.
    void watch(int fd);
    bool armed() const;

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace velkari
