/*
 * Wakes a Qt event loop through an eventfd: ring() adds to its counter, and a notifier on the
 * constructing thread reads it back to zero.
 */
#include "platform/loopwake.h"

#include <QSocketNotifier>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace velkari {

LoopWake::LoopWake() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    // One read empties the counter; left full, the notifier would fire forever.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [fd = m_fd] {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
    });
}

LoopWake::~LoopWake()
{
    // The notifier goes first, so it never watches a closed descriptor.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void LoopWake::ring() const
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    // A full counter makes the write fail instead of blocking, but the descriptor is then already
    // readable and the loop wakes anyway.
    [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
}

} // namespace velkari
