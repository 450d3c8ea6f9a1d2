/*
 * Carries reports from the calling threads to the store through a bounded queue and one writer
 * thread. add() appends under m_mutex; run() moves up to batchRows into a batch of its own and
 * takes no new rows until that batch is settled. m_inFlight lets flush() see rows that have left
 * the queue but are not yet written. The store and the failure counts belong to the writer thread;
 * the destructor reports through tell() only after joining it.
 */
#include "reportwriter.h"

#include <ctime>
#include <optional>
#include <vector>

namespace velkari::server {

ReportWriter::ReportWriter(std::unique_ptr<Store> store, LogSink problems, ReportLimits limits)
    : m_store(std::move(store)), m_problems(std::move(problems)), m_limits(limits),
      m_lastTold(std::chrono::steady_clock::now())
{
    // Started in the body, once every member the thread uses is set up.
    m_thread = std::thread([this] { run(); });
}

ReportWriter::~ReportWriter()
{
    {
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    tell(true);
}

bool ReportWriter::add(Report report)
{
    // Stamped on arrival, so a report that waits through an outage keeps its own time.
    if (!report.at)
        report.at = static_cast<int64_t>(std::time(nullptr));
    {
        std::lock_guard lock(m_mutex);
        // Counts the queue alone; a batch the writer has already taken comes on top of this limit.
        if (m_queue.size() >= m_limits.maxQueued) {
            ++m_dropped;
            return false;
        }
        m_queue.push_back(std::move(report));
        // Below a full batch the writer is not woken; it collects the rows when its flushMs wait
        // ends.
        if (m_queue.size() < m_limits.batchRows)
            return true;
    }
    m_wake.notify_one();
    return true;
}

bool ReportWriter::flush(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    m_wake.notify_one();
    return m_written.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_queue.empty() && m_inFlight == 0; });
}

std::size_t ReportWriter::queued() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void ReportWriter::run()
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> stopBy;
    std::vector<Report> batch;
    for (;;) {
        int pauseMs = m_limits.flushMs;
        {
            std::unique_lock lock(m_mutex);
            // A batch kept from a failed turn skips the wait and the refill, so it is retried
            // before newer reports.
            if (batch.empty()) {
                m_wake.wait_for(lock, std::chrono::milliseconds(pauseMs),
                                [&] { return m_stopping || m_queue.size() >= m_limits.batchRows; });
                const std::size_t n = std::min(m_queue.size(), m_limits.batchRows);
                batch.assign(std::make_move_iterator(m_queue.begin()),
                             std::make_move_iterator(m_queue.begin() + static_cast<long>(n)));
                m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<long>(n));
                m_inFlight = batch.size();
            }
            if (m_stopping && !stopBy)
                stopBy = Clock::now() + std::chrono::milliseconds(m_limits.stopWaitMs);
            // An empty batch here means the queue was empty too, so nothing is counted as dropped.
            // Past the deadline all the rest is: 5000 in the batch and 12000 queued add 17000.
            if (stopBy && (batch.empty() || Clock::now() > *stopBy)) {
                m_dropped += batch.size() + m_queue.size();
                m_queue.clear();
                return;
            }
        }
        if (batch.empty()) {
            m_written.notify_all();
            tell(false);
            rollUpWhenDue();
            continue;
        }
        if (m_store->addReports(batch)) {
            m_stored += batch.size();
            batch.clear();
        } else if (m_store->lastFailureUncertain()) {
            // Its COMMIT went out and no answer came. A keyed row is stored once
            // however often it is written, so those are written again; one without
            // a key might be counted twice, so it is counted as lost instead.
            const auto unkeyed =
                std::erase_if(batch, [](const Report& r) { return !r.key.request; });
            m_dropped += unkeyed;
            if (!batch.empty()) {
                ++m_failures;
                pauseMs = m_limits.retryMs;
            }
        } else {
            ++m_failures;
            pauseMs = m_limits.retryMs;
        }
        if (batch.empty()) {
            std::lock_guard lock(m_mutex);
            m_inFlight = 0;
            if (m_queue.empty())
                m_written.notify_all();
        }
        tell(false);
        if (batch.empty())
            rollUpWhenDue();
        if (!batch.empty()) {
            std::unique_lock lock(m_mutex);
            // The condition is never true, so notifications cannot cut the pause short and a
            // failing store is not retried at once.
            m_wake.wait_for(lock, std::chrono::milliseconds(pauseMs), [&] { return false; });
        }
    }
}

void ReportWriter::rollUpWhenDue()
{
    if (m_limits.keepDays <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    // With no time set yet the first call runs at once. A backlog passes this check every turn, so
    // batches are written between its calls.
    if (!m_rollingUp && m_nextRollUp && now < *m_nextRollUp)
        return;
    // Widened before multiplying: 30 days are 2592000 seconds, but from 24856 days on the product
    // would overflow a 32-bit int.
    const int64_t before =
        static_cast<int64_t>(std::time(nullptr)) - int64_t{m_limits.keepDays} * 86400;
    bool more = false;
    if (!m_store->rollUp(before, more))
        more = false; // the store logged why; tried again at the next hour
    m_rollingUp = more;
    m_nextRollUp = now + std::chrono::milliseconds(m_limits.rollUpEveryMs);
}

void ReportWriter::tell(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastTold < std::chrono::milliseconds(m_limits.reportEveryMs))
        return;
    m_lastTold = now;
    // Read once, because add() may raise the counter meanwhile and the message and the mark must
    // agree: 120 now with 100 already told reports 20.
    const uint64_t dropped = m_dropped.load();
    if (!m_problems)
        return;
    if (dropped != m_droppedTold) {
        m_problems("store: " + std::to_string(dropped - m_droppedTold) +
                   " reports dropped (the queue was full or the store never took them), " +
                   std::to_string(dropped) + " since start");
        m_droppedTold = dropped;
    }
    if (m_failures != m_failuresTold) {
        std::size_t waiting = queued();
        m_problems("store: reports wait for the store (" + std::to_string(waiting) +
                   " queued); trying again");
        m_failuresTold = m_failures;
    }
}

} // namespace velkari::server
