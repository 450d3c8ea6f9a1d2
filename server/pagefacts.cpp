/*
 * Keeps a snapshot of store figures in memory and refreshes it from a background thread. Readers
 * share the current snapshot through now without querying the store.
 */
#include "pagefacts.h"

#include <chrono>

namespace velkari::server {

PageFacts::PageFacts(Store& store, int refreshMs) : m_store(store), m_refreshMs(refreshMs)
{
    // Read once before the thread starts, so now has a snapshot from the beginning.
    read();
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(m_refreshMs),
                                [this] { return m_stopping; })) {
            // read takes this same mutex, so holding it here would deadlock.
            lock.unlock();
            read();
            lock.lock();
        }
    });
}

PageFacts::~PageFacts()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the thread cannot miss it between testing and waiting.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::shared_ptr<const PageFacts::Snapshot> PageFacts::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::shared_ptr<PageFacts::Snapshot> PageFacts::readFrom(Store& store)
{
    auto fresh = std::make_shared<Snapshot>();
    fresh->counts = store.counts();
    fresh->publications = store.publications();
    fresh->played = store.playCounts();
    fresh->visits = store.artistVisitCounts();
    return fresh;
}

void PageFacts::read()
{
    // Queried before locking, so a slow store does not hold up now.
    std::shared_ptr<Snapshot> fresh = readFrom(m_store);
    std::lock_guard lock(m_mutex);
    // A part the store did not answer keeps the last answer it gave.
    if (m_now) {
        if (fresh->counts.failed())
            fresh->counts = m_now->counts;
        if (fresh->publications.failed())
            fresh->publications = m_now->publications;
        if (fresh->played.failed())
            fresh->played = m_now->played;
        if (fresh->visits.failed())
            fresh->visits = m_now->visits;
    }
    m_now = std::move(fresh);
}

} // namespace velkari::server
