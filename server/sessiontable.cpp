#include "sessiontable.h"

#include "channeltable.h"
#include "reportwriter.h"

#include <algorithm>

namespace velkari::server {

const char* const kStoreUnavailableText =
    "Velkari cannot reach its records just now. Your player will reconnect by itself in a "
    "moment.";

namespace {

// Lost reports are told to the log at most this often.
constexpr int64_t kLostWritesReportMs = 10000;
// Bounds on looking sessions up in the shared store for unknown addresses.
constexpr std::size_t kMaxLookupsOut = 256;
constexpr std::size_t kMaxHeldPerLookup = 16;
constexpr int64_t kMissingForgetMs = 3000;
constexpr int64_t kReloadEveryMs = 1000;
constexpr int64_t kRetrySaveMs = 500;
constexpr int64_t kExpireEveryMs = 60000;
// Messages held until a new player is heard from.
constexpr std::size_t kMaxUntilHeard = 16;

} // namespace

struct SessionTable::SaveBatch
{
    std::vector<SessionStore::Write> writes;
    std::vector<std::pair<Address, uint64_t>> sessions; // in the order of writes
    std::vector<std::size_t> outboxCounts;
    std::vector<int32_t> inbounds;
    std::vector<std::function<bool(Store&)>> reports;
    std::vector<Report> reportRows;
    std::vector<uint64_t> removals;
    std::optional<std::vector<int64_t>> versions;
};

SessionTable::SessionTable(const ServiceConfig& config, Store& store, const Clock& clock,
                           Transport& transport, LogSink log)
    : m_config(config), m_store(store), m_clock(clock), m_transport(transport),
      m_log(std::move(log)), m_library(std::make_shared<Library>())
{
}

void SessionTable::setHandlers(FrameHandler handle, DatagramHandler receive)
{
    m_handle = std::move(handle);
    m_receive = std::move(receive);
}

// ---- The table ----

std::size_t SessionTable::countAt(uint32_t ip) const
{
    auto n = m_sessionsPerAddress.find(ip);
    return n == m_sessionsPerAddress.end() ? 0 : n->second;
}

Session* SessionTable::find(const Address& a)
{
    auto it = m_sessions.find(a);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

Session& SessionTable::add(const Address& a)
{
    auto owned = std::make_unique<Session>();
    Session& s = *owned;
    s.address = a;
    s.serial = m_nextSerial++;
    m_sessions[a] = std::move(owned);
    ++m_sessionsPerAddress[a.ip];
    return s;
}

void SessionTable::log(const Session& s, const std::string& text)
{
    log(s.address, (s.userName.empty() ? "" : s.userName + " ") + text);
}

void SessionTable::log(const Address& from, const std::string& text)
{
    if (m_peerLog)
        m_peerLog(from.ip, from.text() + " " + text);
    else if (m_log)
        m_log(from.text() + " " + text);
}

void SessionTable::send(Session& s, const Outgoing& message)
{
    if (!s.heard && s.link.pendingCount() > 0) {
        // Only what a login makes us say waits here: a few messages.
        if (s.untilHeard.size() < kMaxUntilHeard)
            s.untilHeard.push_back(message);
        return;
    }
    deliver(s, s.link.send(message, m_clock.monotonicMs()));
}

void SessionTable::heardFrom(Session& s)
{
    if (s.heard)
        return;
    s.heard = true;
    std::vector<Outgoing> waiting = std::move(s.untilHeard);
    s.untilHeard.clear();
    for (const Outgoing& m : waiting)
        send(s, m);
}

void SessionTable::deliver(Session& s, std::vector<uint8_t> datagram)
{
    if (!m_sessionStore) {
        m_transport.sendTo(s.address, datagram);
        return;
    }
    s.outbox.push_back(std::move(datagram));
    changed(s);
}

void SessionTable::changed(Session& s)
{
    if (s.changed)
        return;
    s.changed = true;
    m_changed.emplace_back(s.address, s.serial);
}

void SessionTable::release(Session& s, std::size_t count, int32_t inbound)
{
    for (std::size_t i = 0; i < count && !s.outbox.empty(); ++i) {
        m_transport.sendTo(s.address, s.outbox.front());
        s.outbox.pop_front();
    }
    s.durableInbound = std::max(s.durableInbound, inbound);
}

void SessionTable::storeWrite(Session& s, std::function<bool(Store&)> write)
{
    if (m_sessionStore) {
        // Stored before the session is, so a report the player was told of has
        // reached the store whichever instance goes on.
        s.reports.push_back(std::move(write));
        changed(s);
        return;
    }
    if (!m_storeWorker) {
        if (!write(m_store))
            m_writesLost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (m_storeWorker->busy()) {
        // The store has fallen far behind (unreachable, say): a report is lost
        // rather than the loop held up; tick() tells the log how many.
        m_writesLost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The work holds the store and the count, not the service: it may still run
    // while the service is being taken down.
    m_storeWorker->submit(
        [&store = m_store, &lost = m_writesLost, write = std::move(write)] {
            if (!write(store))
                lost.fetch_add(1, std::memory_order_relaxed);
        },
        [] {});
}

void SessionTable::report(Session& s, Report r)
{
    // Shared sessions keep their reports with the session's save; otherwise the
    // writer batches them (and counts what it drops).
    if (m_reports && !m_sessionStore) {
        m_reports->add(std::move(r));
        return;
    }
    if (m_sessionStore) {
        s.reportRows.push_back(std::move(r));
        changed(s);
        return;
    }
    storeWrite(s, [r = std::move(r)](Store& st) { return st.addReports({r}); });
}

void SessionTable::dropReport(Session& s, const char* what)
{
    // The log line would be a write of its own: one in a thousand.
    if (m_droppedReports++ % 1000 == 0)
        log(s, std::string(what) + " beyond what a player sends; not stored (" +
                   std::to_string(m_droppedReports) + " such reports so far)");
}

void SessionTable::retryStoreReads(int64_t now)
{
    std::vector<StoreRetry> due;
    std::erase_if(m_storeRetries, [&](StoreRetry& r) {
        if (r.dueMs > now)
            return false;
        due.push_back(std::move(r));
        return true;
    });
    for (StoreRetry& r : due)
        if (Session* s = stillThere(r.address, r.serial))
            r.again(*s);
}

void SessionTable::reportLostWrites(int64_t now)
{
    if (now - m_lostReportedMs < kLostWritesReportMs)
        return;
    m_lostReportedMs = now;
    const uint64_t lost = m_writesLost.load(std::memory_order_relaxed);
    if (lost == m_lostReported)
        return;
    const LogSink& sink = m_problemLog ? m_problemLog : m_log;
    if (sink)
        sink("store: " + std::to_string(lost - m_lostReported) + " reports not stored (" +
             std::to_string(lost) + " since start)");
    m_lostReported = lost;
}

void SessionTable::handleHeld(const Address& from, uint64_t serial)
{
    for (;;) {
        Session* s = stillThere(from, serial);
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

Session* SessionTable::stillThere(const Address& a, uint64_t serial)
{
    auto it = m_sessions.find(a);
    if (it == m_sessions.end() || it->second->serial != serial)
        return nullptr;
    return it->second.get();
}

void SessionTable::discard(const Address& a)
{
    auto it = m_sessions.find(a);
    if (it == m_sessions.end())
        return;
    if (auto n = m_sessionsPerAddress.find(a.ip);
        n != m_sessionsPerAddress.end() && --n->second == 0)
        m_sessionsPerAddress.erase(n);
    m_sessions.erase(it);
}

void SessionTable::drop(const Address& a, const char* why)
{
    auto it = m_sessions.find(a);
    if (it == m_sessions.end())
        return;
    log(*it->second, std::string("session ends: ") + why);
    // Its last acknowledgements (the goodbye's) need no saved state behind them.
    release(*it->second, it->second->outbox.size(), 0);
    if (auto n = m_sessionsPerAddress.find(a.ip);
        n != m_sessionsPerAddress.end() && --n->second == 0)
        m_sessionsPerAddress.erase(n);
    m_sessions.erase(it);
}

void SessionTable::serviceLog(const std::string& text)
{
    if (m_log)
        m_log(text);
}

// ---- Sessions in the shared store ----

void SessionTable::removeStored(const Session& s)
{
    if (m_sessionStore)
        m_removals.push_back(sessionKey(s.address.ip, s.address.port));
}

void SessionTable::setSessionStore(SessionStore* sessions, Worker* worker)
{
    m_sessionStore = sessions;
    m_sessionWorker = sessions ? worker : nullptr;
}

SessionRecord SessionTable::record(const Session& s) const
{
    SessionRecord r;
    r.connectionNumber = s.connectionNumber;
    r.clientVersion = s.clientVersion;
    r.state = static_cast<uint8_t>(s.state);
    r.userId = s.userId;
    r.userName = s.userName;
    r.requestedCode = s.requestedCode;
    r.requestedUserStation = s.requestedUserStation;
    r.stationCode = s.stationCode;
    r.userStationId = s.userStationId;
    r.outstandingEvents = s.outstandingEvents;
    r.eventsSent = s.eventsSent;
    r.nextEventId = s.nextEventId;
    r.bannerCursor = static_cast<uint32_t>(s.bannerCursor);
    r.spotCursor = static_cast<uint32_t>(s.spotCursor);
    r.chosenTrack = s.chosenTrack;
    r.chosenReported = s.chosenReported;
    r.modem = s.modem;
    r.echoCounter = s.echoCounter;
    r.link = s.link.state();
    if (m_channels)
        r.channel = m_channels->stored(s.address).value_or(std::vector<uint8_t>());
    r.heard = s.heard;
    for (const Outgoing& m : s.untilHeard)
        r.untilHeard.emplace_back(static_cast<int8_t>(m.type), m.payload);
    return r;
}

void SessionTable::saveChanged()
{
    if (!m_sessionStore || (m_changed.empty() && m_removals.empty()))
        return;
    const int64_t now = m_clock.monotonicMs();
    const bool mayWrite = !m_saving && (!m_sessionsFailing || now >= m_retrySaveMs);
    auto batch = std::make_shared<SaveBatch>();
    std::vector<std::pair<Address, uint64_t>> later;
    for (const auto& [address, serial] : m_changed) {
        Session* s = stillThere(address, serial);
        if (!s)
            continue;
        // A login whose password is being checked has nothing to carry on yet.
        if (s->state == Session::State::Checking) {
            s->changed = false;
            release(*s, s->outbox.size(), s->link.lastInboundSeq());
            continue;
        }
        // Work out for it on this instance (a store read, a password check) ends
        // in changes of its own; it is saved when that is done.
        if (s->storeWaiting || s->jobRunning) {
            later.emplace_back(address, serial);
            continue;
        }
        if (!mayWrite) {
            if (m_sessionsFailing) // the store is down: the player is served unsaved
                release(*s, s->outbox.size(), s->link.lastInboundSeq());
            later.emplace_back(address, serial);
            continue;
        }
        s->changed = false;
        batch->writes.push_back(
            {sessionKey(address.ip, address.port), s->version, record(*s).encode()});
        batch->sessions.emplace_back(address, serial);
        batch->outboxCounts.push_back(s->outbox.size());
        batch->inbounds.push_back(s->link.lastInboundSeq());
        for (auto& r : s->reports)
            batch->reports.push_back(std::move(r));
        s->reports.clear();
        for (Report& r : s->reportRows)
            batch->reportRows.push_back(std::move(r));
        s->reportRows.clear();
    }
    m_changed = std::move(later);
    if (!mayWrite)
        return;
    batch->removals = std::move(m_removals);
    m_removals.clear();
    if (batch->writes.empty() && batch->removals.empty())
        return;
    m_saving = true;
    m_sessionWorker->submit(
        [batch, sessions = m_sessionStore, &store = m_store, &lost = m_writesLost,
         writer = m_reports] {
            if (!store.addReports(batch->reportRows)) {
                // The store is away: the writer keeps them and tries again.
                for (Report& r : batch->reportRows)
                    if (!writer || !writer->add(std::move(r)))
                        lost.fetch_add(1, std::memory_order_relaxed);
            }
            for (auto& report : batch->reports)
                if (!report(store))
                    lost.fetch_add(1, std::memory_order_relaxed);
            batch->versions = sessions->write(batch->writes, batch->removals);
        },
        [this, batch] {
            m_saving = false;
            saved(*batch);
            saveChanged();
        });
}

void SessionTable::saved(SaveBatch& batch)
{
    const bool failed = !batch.versions;
    if (failed) {
        if (m_failedSaves++ % 100 == 0 && m_log)
            m_log("sessions cannot be saved in the shared store (" + std::to_string(m_failedSaves) +
                  " times): " + m_sessionStore->lastError());
        m_retrySaveMs = m_clock.monotonicMs() + kRetrySaveMs;
    } else if (m_sessionsFailing && m_log) {
        m_log("sessions are saved in the shared store again");
    }
    m_sessionsFailing = failed;
    for (std::size_t i = 0; i < batch.sessions.size(); ++i) {
        const auto& [address, serial] = batch.sessions[i];
        Session* s = stillThere(address, serial);
        if (!s)
            continue;
        if (failed) {
            release(*s, batch.outboxCounts[i], batch.inbounds[i]);
            changed(*s); // written again once the store answers
            continue;
        }
        const int64_t version = (*batch.versions)[i];
        if (version == 0) {
            // Another instance carried this conversation on meanwhile: this copy is
            // stale and its answers never go out. The player repeats what it sent.
            log(*s, "carried on by another instance; this copy is dropped");
            discard(address);
            continue;
        }
        s->version = version;
        release(*s, batch.outboxCounts[i], batch.inbounds[i]);
    }
}

bool SessionTable::mayReload(const Session& s, int64_t now) const
{
    return s.version > 0 && !s.changed && s.outbox.empty() && s.reports.empty() &&
           s.reportRows.empty() && !s.storeWaiting && !s.jobRunning && s.held.empty() &&
           now - s.lastReloadMs >= kReloadEveryMs;
}

void SessionTable::resume(const Address& from, std::span<const uint8_t> datagram, bool opened)
{
    const int64_t now = m_clock.monotonicMs();
    Lookup& l = m_lookups[from];
    if (l.out) {
        if (l.held.size() < kMaxHeldPerLookup)
            l.held.push_back({{datagram.begin(), datagram.end()}, opened});
        return;
    }
    if (l.missingUntilMs > now)
        return;
    // Too many out at once (a flood of strangers, say): the player repeats it.
    if (m_lookupsOut >= kMaxLookupsOut || m_sessionWorker->busy()) {
        m_lookups.erase(from);
        return;
    }
    l.out = true;
    l.held.push_back({{datagram.begin(), datagram.end()}, opened});
    ++m_lookupsOut;
    auto loaded = std::make_shared<SessionStore::Loaded>();
    m_sessionWorker->submit(
        [loaded, sessions = m_sessionStore, key = sessionKey(from.ip, from.port)] {
            *loaded = sessions->load(key);
        },
        [this, from, loaded] {
            --m_lookupsOut;
            resumed(from, *loaded);
            saveChanged();
        });
}

void SessionTable::resumed(const Address& from, SessionStore::Loaded& loaded)
{
    auto l = m_lookups.find(from);
    if (l == m_lookups.end())
        return;
    std::vector<Lookup::Datagram> held = std::move(l->second.held);
    const int64_t now = m_clock.monotonicMs();
    if (loaded.outcome == SessionStore::Outcome::Missing) {
        l->second.held.clear();
        l->second.out = false;
        l->second.missingUntilMs = now + kMissingForgetMs;
        return;
    }
    m_lookups.erase(l);
    if (loaded.outcome == SessionStore::Outcome::Failed) {
        if (m_failedSaves++ % 100 == 0 && m_log)
            m_log("a session cannot be read from the shared store: " + m_sessionStore->lastError());
        return; // the player sends again
    }
    if (m_sessions.count(from))
        return; // a new login came first
    std::optional<SessionRecord> r = SessionRecord::decode(loaded.state);
    if (!r || r->state > static_cast<uint8_t>(Session::State::Closed)) {
        log(from, "a stored session cannot be read; ignored");
        return;
    }
    if (m_sessions.size() >= m_config.maxSessions) {
        log(from, "stored session not carried on: session limit reached");
        return;
    }
    Session& s = add(from);
    s.link = Link::resumed(r->link, now);
    // Not heard yet where it began: what waited there for the player's answer
    // goes out here once it answers.
    s.heard = r->heard;
    for (auto& [type, payload] : r->untilHeard)
        s.untilHeard.push_back(Outgoing{static_cast<ServerType>(type), std::move(payload)});
    s.connectionNumber = r->connectionNumber;
    s.clientVersion = r->clientVersion;
    s.state = static_cast<Session::State>(r->state);
    s.userId = r->userId;
    s.userName = r->userName;
    s.requestedCode = r->requestedCode;
    s.requestedUserStation = r->requestedUserStation;
    s.stationCode = r->stationCode;
    s.userStationId = r->userStationId;
    s.outstandingEvents = r->outstandingEvents;
    s.eventsSent = r->eventsSent;
    s.nextEventId = r->nextEventId;
    s.bannerCursor = r->bannerCursor;
    s.spotCursor = r->spotCursor;
    s.chosenTrack = r->chosenTrack;
    s.chosenReported = r->chosenReported;
    s.modem = r->modem;
    s.echoCounter = r->echoCounter;
    s.version = loaded.version;
    s.durableInbound = r->link.lastInbound;
    s.lastHeardMs = s.lastEchoMs = s.lastReloadMs = now;
    log(s, "session carried on from the shared store at " + std::to_string(r->link.lastInbound) +
               "/" + std::to_string(r->link.lastOutbound));
    // A session with a channel is heard only through it: a plain datagram that
    // came before its channel was known is dropped.
    const bool sealed = m_channels && !r->channel.empty() && m_channels->restore(from, r->channel);
    for (const Lookup::Datagram& d : held) {
        if (d.opened || !sealed || ChannelDatagramKind(d.bytes) == ChannelDatagram::Record)
            m_receive(from, d.bytes);
    }
}

void SessionTable::tidyStored(int64_t now)
{
    if (!m_sessionStore)
        return;
    std::erase_if(m_lookups,
                  [now](const auto& l) { return !l.second.out && l.second.missingUntilMs <= now; });
    if (now - m_lastExpiryMs >= kExpireEveryMs && !m_sessionWorker->busy()) {
        m_lastExpiryMs = now;
        m_sessionWorker->submit(
            [sessions = m_sessionStore, seconds = m_config.sessionTimeoutSeconds] {
                sessions->expire(seconds);
            },
            [] {});
    }
}

} // namespace velkari::server
