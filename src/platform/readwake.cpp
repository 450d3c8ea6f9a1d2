/*
 * A one-shot read watch: the notifier's handler disables it, and calling watch again with the same
 * descriptor enables it.
 */
#include "platform/readwake.h"

#include <QSocketNotifier>

namespace velkari {

ReadWake::ReadWake() = default;

// Defined here because the unique_ptr needs the complete QSocketNotifier type, which the header
// only declares.
ReadWake::~ReadWake() = default;

void ReadWake::watch(int fd)
{
    if (fd != m_fd) {
        m_notifier.reset();
        m_fd = fd;
        if (fd < 0)
            return;
        // A new notifier starts enabled, so a changed descriptor is armed at once.
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The event itself is what wakes the loop's watchers; the reader reads.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [n = m_notifier.get()] { n->setEnabled(false); });
        return;
    }
    if (m_notifier)
        m_notifier->setEnabled(true);
}

bool ReadWake::armed() const
{
    return m_notifier && m_notifier->isEnabled();
}

} // namespace velkari
