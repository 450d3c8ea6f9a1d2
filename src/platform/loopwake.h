#pragma once
// Brings the user-interface thread's event loop round from any thread without
// allocating, locking or blocking, as the sound output's path may not: an eventfd
// that a socket notifier on the thread that made it watches and empties. The
// loop sees a socket event; what watches the loop's events does the rest.

#include <memory>

class QSocketNotifier;

namespace velkari {

class LoopWake
{
public:
    LoopWake(); // on the thread whose loop is to be woken
    ~LoopWake();
    LoopWake(const LoopWake&) = delete;
    LoopWake& operator=(const LoopWake&) = delete;

    // Any thread; rings that come before the loop has looked count as one.
    void ring() const;

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace velkari
