#pragma once
// The store reached from the loop: reads answer through continuations on the
// loop, writes and reports are queued in order, on a worker of the store's own
// so that the loop never waits on it. A session's later frames wait for its
// read's answer, in order. Without a worker (tests) the store is called at once.

#include "conversations.h"
#include "sessiontable.h"
#include "store.h"

#include <climits>
#include <functional>

namespace velkari::server {

// What a player is told when the store cannot answer it just now.
extern const char* const kStoreUnavailableText;

class StoreAccess
{
public:
    // Handles a frame that waited for a store read.
    using FrameHandler = std::function<void(Session&, const Frame&)>;

    StoreAccess(SessionTable& table, Conversations& out, Store& store);
    void setFrameHandler(FrameHandler handle) { m_handle = std::move(handle); }
    void setWorker(Worker* worker) { m_storeWorker = worker; }
    // For what the loop asks the store directly (the ratings it holds in memory).
    Store& store() { return m_store; }

    // A write that answers false is counted as lost.
    void storeWrite(Session& s, std::function<bool(Store&)> write);
    void report(Session& s, Report r);
    // What names the request being handled in the rows it writes.
    static RequestKey requestKey(const Session& s);
    // Reports beyond what a player sends, dropped unstored; logged now and then.
    void dropReport(Session& s, const char* what);
    // A read the store cannot answer is asked again for a while (from firstTryMs
    // on) before `then` sees the failure; kNoPatience answers the failure at once.
    static constexpr int64_t kNoPatience = INT64_MIN / 2;
    template <class T>
    void storeRead(Session& s, std::function<Fetched<T>(Store&)> read,
                   std::function<void(Session&, Fetched<T>&)> then, int64_t firstTryMs = -1);
    void retryStoreReads(int64_t now);
    // Tells the log, now and then, how many reports the store did not take.
    void reportLostWrites(int64_t now);

private:
    struct StoreRetry
    {
        int64_t dueMs;
        Address address;
        uint64_t serial;
        std::function<void(Session&)> again;
    };
    // The frames that arrived while a read was out, in order, until another read
    // goes out or none are left.
    void handleHeld(const Address& from, uint64_t serial);

    SessionTable& m_table;
    Conversations& m_out;
    Store& m_store;
    FrameHandler m_handle;
    Worker* m_storeWorker = nullptr;
    std::vector<StoreRetry> m_storeRetries;
    uint64_t m_lostReported = 0;
    int64_t m_lostReportedMs = 0;
    std::size_t m_droppedReports = 0;
};

// How long a player's request waits for a store that cannot answer (a database
// restarting), asked again every kStoreRetryMs, before the player is told.
inline constexpr int64_t kStorePatienceMs = 15000;
inline constexpr int64_t kStoreRetryMs = 1000;

template <class T>
void StoreAccess::storeRead(Session& s, std::function<Fetched<T>(Store&)> read,
                            std::function<void(Session&, Fetched<T>&)> then, int64_t firstTryMs)
{
    if (firstTryMs == -1)
        firstTryMs = m_table.clock().monotonicMs();
    s.storeWaiting = true;
    const auto answered = [this, read, then, firstTryMs](Session& again, Fetched<T>& value) {
        if (value.failed() && m_table.clock().monotonicMs() - firstTryMs < kStorePatienceMs) {
            // A database that restarts is back in a moment: ask again soon. The
            // player waits meanwhile, as for any slow answer.
            m_storeRetries.push_back({m_table.clock().monotonicMs() + kStoreRetryMs, again.address,
                                      again.serial, [this, read, then, firstTryMs](Session& later) {
                                          storeRead<T>(later, read, then, firstTryMs);
                                      }});
            return;
        }
        const Address from = again.address;
        const uint64_t serial = again.serial;
        again.storeWaiting = false;
        then(again, value);
        handleHeld(from, serial);
        m_out.saveChanged();
    };
    if (!m_storeWorker) {
        Fetched<T> value = read(m_store);
        answered(s, value);
        return;
    }
    // A read that throws leaves the failure, asked again like any other; the
    // worker tells the log.
    auto value = std::make_shared<Fetched<T>>(Fetched<T>::failure());
    const Address from = s.address;
    const uint64_t serial = s.serial;
    m_storeWorker->submit([&store = m_store, value, read] { *value = read(store); },
                          [this, from, serial, value, answered] {
                              if (Session* again = m_table.stillThere(from, serial))
                                  answered(*again, *value);
                          });
}

} // namespace velkari::server
