#pragma once
// Listeners' reports (plays, usage, visits, clicks) on their way to the store:
// queued without waiting, written by a thread of its own on a connection of its
// own, many to a transaction. A batch the store does not take stays at the head
// of the queue and is tried again, so a database that restarts or is away for a
// while loses nothing; only a queue at its limit drops reports, and those are
// counted and told to the problem log (which --quiet leaves on).

#include "ports.h"
#include "store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace velkari::server {

struct ReportLimits
{
    std::size_t maxQueued = 500000; // about 60 MB of reports in memory at most
    std::size_t batchRows = 5000;   // per transaction
    int flushMs = 200;              // a batch waits no longer for company
    int retryMs = 1000;             // after a batch the store did not take
    int reportEveryMs = 10000;      // drops and failures told at most this often
    int stopWaitMs = 10000;         // for the rest of the queue when stopping
    int keepDays = 0;               // older rows become daily counts; 0 keeps them
    int rollUpEveryMs = 3600000;
};

class ReportWriter
{
public:
    ReportWriter(std::unique_ptr<Store> store, LogSink problems, ReportLimits limits = {});
    // Writes what is queued (for stopWaitMs at most; the rest is counted as dropped).
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Never blocks. False (and counted) when the queue is full.
    bool add(Report report);

    // Waits (timeoutMs at most) until every report added so far is written;
    // false when some are still waiting.
    bool flush(int timeoutMs);

    uint64_t stored() const { return m_stored.load(); }
    uint64_t dropped() const { return m_dropped.load(); }
    std::size_t queued() const;

private:
    void run();
    void tell(bool force);
    void rollUpWhenDue();

    std::unique_ptr<Store> m_store;
    LogSink m_problems;
    const ReportLimits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<Report> m_queue;
    std::size_t m_inFlight = 0;
    bool m_stopping = false;
    std::atomic<uint64_t> m_stored{0}, m_dropped{0};
    uint64_t m_droppedTold = 0;
    uint64_t m_failures = 0, m_failuresTold = 0;
    std::chrono::steady_clock::time_point m_lastTold;
    std::optional<std::chrono::steady_clock::time_point> m_nextRollUp; // none: now, at start
    bool m_rollingUp = false; // a backlog: one bounded call per turn until done
    std::thread m_thread;
};

} // namespace velkari::server
