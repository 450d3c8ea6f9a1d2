#pragma once
// What the web pages show from the store (the counts, the listeners' stations,
// each track's plays and each artist's visits), read again every few seconds by
// a thread of its own on the web side's connection: the web side's event loop
// never waits on the database for those pages, and a crowd asking for them costs
// the database one read per interval.

#include "store.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace velkari::server {

class PageFacts
{
public:
    struct Snapshot
    {
        Fetched<StoreCounts> counts = Fetched<StoreCounts>::failure();
        Fetched<std::vector<Publication>> publications =
            Fetched<std::vector<Publication>>::failure();
        Fetched<std::map<int32_t, int64_t>> played = Fetched<std::map<int32_t, int64_t>>::failure();
        Fetched<std::map<int32_t, int64_t>> visits = Fetched<std::map<int32_t, int64_t>>::failure();
    };

    // Reads once before it returns, then every refreshMs.
    explicit PageFacts(Store& store, int refreshMs = 2000);
    ~PageFacts();
    PageFacts(const PageFacts&) = delete;
    PageFacts& operator=(const PageFacts&) = delete;

    // Never waits on the database. What the last read could not get is failed;
    // an answer the store gave stays until a newer one replaces it.
    std::shared_ptr<const Snapshot> now() const;
    // One read of everything, straight from the store.
    static std::shared_ptr<Snapshot> readFrom(Store& store);

private:
    void read();

    Store& m_store;
    const int m_refreshMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::shared_ptr<const Snapshot> m_now;
    std::thread m_thread;
};

} // namespace velkari::server
