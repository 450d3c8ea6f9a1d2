#include "storeaccess.h"

#include "reportwriter.h"
#include "sessionstore.h"

namespace velkari::server {

const char* const kStoreUnavailableText =
    "Velkari cannot reach its records just now. Your player will reconnect by itself in a "
    "moment.";

namespace {

// Lost reports are told to the log at most this often.
constexpr int64_t kLostWritesReportMs = 10000;

} // namespace

StoreAccess::StoreAccess(SessionTable& table, Conversations& out, Store& store)
    : m_table(table), m_out(out), m_store(store)
{
}

void StoreAccess::storeWrite(Session& s, std::function<bool(Store&)> write)
{
    if (m_out.shared()) {
        // Stored before the session is, so a report the player was told of has
        // reached the store whichever instance goes on.
        s.reports.push_back(std::move(write));
        m_out.changed(s);
        return;
    }
    if (!m_storeWorker) {
        if (!write(m_store))
            m_out.lostWrites().fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (m_storeWorker->busy()) {
        // The store has fallen far behind (unreachable, say): a report is lost
        // rather than the loop held up; tick() tells the log how many.
        m_out.lostWrites().fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The work holds the store and the count, not the service: it may still run
    // while the service is being taken down.
    m_storeWorker->submit(
        [&store = m_store, &lost = m_out.lostWrites(), write = std::move(write)] {
            if (!write(store))
                lost.fetch_add(1, std::memory_order_relaxed);
        },
        [] {});
}

RequestKey StoreAccess::requestKey(const Session& s)
{
    return {static_cast<int64_t>(sessionKey(s.address.ip, s.address.port)), s.connectionNumber,
            s.request};
}

void StoreAccess::report(Session& s, Report r)
{
    r.key = requestKey(s);
    // Shared sessions keep their reports with the session's save; otherwise the
    // writer batches them (and counts what it drops).
    if (m_out.reportWriter() && !m_out.shared()) {
        m_out.reportWriter()->add(std::move(r));
        return;
    }
    if (m_out.shared()) {
        s.reportRows.push_back(std::move(r));
        m_out.changed(s);
        return;
    }
    storeWrite(s, [r = std::move(r)](Store& st) { return st.addReports({r}); });
}

void StoreAccess::dropReport(Session& s, const char* what)
{
    // The log line would be a write of its own: one in a thousand.
    if (m_droppedReports++ % 1000 == 0)
        m_table.log(s, std::string(what) + " beyond what a player sends; not stored (" +
                           std::to_string(m_droppedReports) + " such reports so far)");
}

void StoreAccess::retryStoreReads(int64_t now)
{
    std::vector<StoreRetry> due;
    std::erase_if(m_storeRetries, [&](StoreRetry& r) {
        if (r.dueMs > now)
            return false;
        due.push_back(std::move(r));
        return true;
    });
    for (StoreRetry& r : due)
        if (Session* s = m_table.stillThere(r.address, r.serial))
            r.again(*s);
}

void StoreAccess::reportLostWrites(int64_t now)
{
    if (now - m_lostReportedMs < kLostWritesReportMs)
        return;
    m_lostReportedMs = now;
    const uint64_t lost = m_out.lostWrites().load(std::memory_order_relaxed);
    if (lost == m_lostReported)
        return;
    const LogSink& sink = m_table.problemLog();
    if (sink)
        sink("store: " + std::to_string(lost - m_lostReported) + " reports not stored (" +
             std::to_string(lost) + " since start)");
    m_lostReported = lost;
}

void StoreAccess::handleHeld(const Address& from, uint64_t serial)
{
    for (;;) {
        Session* s = m_table.stillThere(from, serial);
        if (!s || s->storeWaiting || s->held.empty())
            return;
        const HeldFrame f = std::move(s->held.front());
        s->held.pop_front();
        if (s->state == Session::State::Closed &&
            f.type != static_cast<int8_t>(ClientType::Goodbye))
            continue;
        m_handle(*s, Frame{f.type, f.seq, f.payload});
    }
}

} // namespace velkari::server
