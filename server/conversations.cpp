/*
 * Sends messages to players and, when a shared session store is set, saves each conversation so
 * that another instance can carry it on. With a store, datagrams wait in the session's outbox:
 * deliver() marks the session changed, saveChanged() writes a batch through the worker, and
 * saved() releases what that batch covered. A datagram from an unknown address goes the other way,
 * through resume() and a lookup to resumed(), which rebuilds the session and hands the held
 * datagrams to the receiver. One batch is out at a time. When the store fails, players are served
 * unsaved and the writes are tried again.
 */
#include "conversations.h"

#include "channeltable.h"
#include "reportwriter.h"

#include <algorithm>

namespace velkari::server {

namespace {

// Bounds on looking sessions up in the shared store for unknown addresses.
constexpr std::size_t kMaxLookupsOut = 256;
// Datagrams kept for one address while its lookup is out; further ones are dropped.
constexpr std::size_t kMaxHeldPerLookup = 16;
// How long an address the store did not know is ignored before it is looked up again.
constexpr int64_t kMissingForgetMs = 3000;
constexpr int64_t kReloadEveryMs = 1000;
constexpr int64_t kRetrySaveMs = 500;
constexpr int64_t kExpireEveryMs = 60000;
// Messages held until a new player is heard from.
constexpr std::size_t kMaxUntilHeard = 16;

} // namespace

// One save on its way through the worker. The entries of writes, sessions, outboxCounts, inbounds
// and later versions belong together by index, so they must be filled in step. Versions left null
// means the write failed.
struct Conversations::SaveBatch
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

Conversations::Conversations(SessionTable& table, Store& store, Transport& transport)
    : m_table(table), m_store(store), m_transport(transport)
{
}

void Conversations::send(Session& s, const Outgoing& message)
{
    // The first message goes out at once, as nothing is pending yet; those after it wait until the
    // player is heard. Past the bound of 16 they are dropped.
    if (!s.heard && s.link.pendingCount() > 0) {
        // Only what a login makes us say waits here: a few messages.
        if (s.untilHeard.size() < kMaxUntilHeard)
            s.untilHeard.push_back(message);
        return;
    }
    deliver(s, s.link.send(message, m_table.clock().monotonicMs()));
}

void Conversations::heardFrom(Session& s)
{
    if (s.heard)
        return;
    // Set before the sends below, or send() could put the messages straight back into the waiting
    // list.
    s.heard = true;
    std::vector<Outgoing> waiting = std::move(s.untilHeard);
    s.untilHeard.clear();
    for (const Outgoing& m : waiting)
        send(s, m);
}

void Conversations::deliver(Session& s, std::vector<uint8_t> datagram)
{
    // With no store there is no saved state to wait for, so the datagram leaves at once.
    if (!m_sessionStore) {
        m_transport.sendTo(s.address, datagram);
        return;
    }
    s.outbox.push_back(std::move(datagram));
    changed(s);
}

void Conversations::changed(Session& s)
{
    // The flag keeps a session in the list once, however many changes it sees before the next
    // save. The list holds address and serial, not a pointer, because the session may be gone by
    // then.
    if (s.changed)
        return;
    s.changed = true;
    m_changed.emplace_back(s.address, s.serial);
}

// Sends the oldest count datagrams: with 3 in the outbox and a count of 2, the one queued after
// the save began stays for the next. durableInbound only moves forward, so passing 0 leaves it
// alone.
void Conversations::release(Session& s, std::size_t count, int32_t inbound)
{
    for (std::size_t i = 0; i < count && !s.outbox.empty(); ++i) {
        m_transport.sendTo(s.address, s.outbox.front());
        s.outbox.pop_front();
    }
    s.durableInbound = std::max(s.durableInbound, inbound);
}

void Conversations::drop(const Address& a, const char* why)
{
    Session* s = m_table.find(a);
    if (!s)
        return;
    m_table.log(*s, std::string("session ends: ") + why);
    // Its last acknowledgements (the goodbye's) need no saved state behind them.
    release(*s, s->outbox.size(), 0);
    m_table.discard(a);
}

void Conversations::removeStored(const Session& s)
{
    // Only noted here; the next batch carries the removal to the store.
    if (m_sessionStore)
        m_removals.push_back(sessionKey(s.address.ip, s.address.port));
}

void Conversations::setSessionStore(SessionStore* sessions, Worker* worker)
{
    m_sessionStore = sessions;
    // Cleared together with the store, so the code that uses the worker need only test
    // m_sessionStore.
    m_sessionWorker = sessions ? worker : nullptr;
}

// The counterpart of resumed(): a field saved here has to be read back there, or it is lost when
// the conversation moves. The outbox and the clock times kept in the session are not part of it.
SessionRecord Conversations::record(const Session& s) const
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
    // No channel is saved as empty bytes, which resumed() takes to mean the session has none.
    if (m_channels)
        r.channel = m_channels->stored(s.address).value_or(std::vector<uint8_t>());
    r.heard = s.heard;
    for (const Outgoing& m : s.untilHeard)
        r.untilHeard.emplace_back(static_cast<int8_t>(m.type), m.payload);
    return r;
}

void Conversations::saveChanged()
{
    if (!m_sessionStore || (m_changed.empty() && m_removals.empty()))
        return;
    const int64_t now = m_table.clock().monotonicMs();
    // Nothing is written while a batch is out or before the retry time after a failure. The loop
    // below still runs, to release what need not wait.
    const bool mayWrite = !m_saving && (!m_sessionsFailing || now >= m_retrySaveMs);
    auto batch = std::make_shared<SaveBatch>();
    std::vector<std::pair<Address, uint64_t>> later;
    for (const auto& [address, serial] : m_changed) {
        Session* s = m_table.stillThere(address, serial);
        if (!s)
            continue;
        // A login whose password is being checked has nothing to carry on yet.
        if (s->state == Session::State::Checking) {
            // Its answers go out without a save, and it leaves the list until it changes again.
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
        // While a healthy save is out, the answers stay in the outbox and the session waits its
        // turn.
        if (!mayWrite) {
            if (m_sessionsFailing) // the store is down: the player is served unsaved
                release(*s, s->outbox.size(), s->link.lastInboundSeq());
            later.emplace_back(address, serial);
            continue;
        }
        // Cleared as the state is copied, so a change made while the batch is out queues the
        // session again.
        s->changed = false;
        batch->writes.push_back(
            {sessionKey(address.ip, address.port), s->version, record(*s).encode()});
        batch->sessions.emplace_back(address, serial);
        // Only datagrams queued up to now are covered by this copy; the count lets saved() leave
        // later ones waiting.
        batch->outboxCounts.push_back(s->outbox.size());
        batch->inbounds.push_back(s->link.lastInboundSeq());
        // Reports move into the batch, so a session saved again after a failure does not bring the
        // same ones twice.
        for (auto& r : s->reports)
            batch->reports.push_back(std::move(r));
        s->reports.clear();
        for (Report& r : s->reportRows)
            batch->reportRows.push_back(std::move(r));
        s->reportRows.clear();
    }
    // Sessions put off replace the list, even when nothing may be written now. Removals then stay
    // in m_removals.
    m_changed = std::move(later);
    if (!mayWrite)
        return;
    batch->removals = std::move(m_removals);
    m_removals.clear();
    if (batch->writes.empty() && batch->removals.empty())
        return;
    m_saving = true;
    // The first function does the store work and touches the batch, the stores, the report writer
    // and an atomic count, not the sessions. The second applies the outcome to them. Both share
    // the batch, which lives until the last of them is done.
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
            // Cleared before saveChanged(), which would otherwise refuse to write what gathered
            // meanwhile.
            m_saving = false;
            saved(*batch);
            saveChanged();
        });
}

void Conversations::saved(SaveBatch& batch)
{
    const bool failed = !batch.versions;
    if (failed) {
        // Logs the first failure, then the 101st, the 201st and so on, so a long outage does not
        // flood the log. Failed lookups share the count.
        if (m_failedSaves++ % 100 == 0)
            m_table.serviceLog("sessions cannot be saved in the shared store (" +
                               std::to_string(m_failedSaves) +
                               " times): " + m_sessionStore->lastError());
        m_retrySaveMs = m_table.clock().monotonicMs() + kRetrySaveMs;
    } else if (m_sessionsFailing) {
        m_table.serviceLog("sessions are saved in the shared store again");
    }
    // Set only after the check above, which needs the previous state to notice that the store has
    // recovered.
    m_sessionsFailing = failed;
    for (std::size_t i = 0; i < batch.sessions.size(); ++i) {
        const auto& [address, serial] = batch.sessions[i];
        Session* s = m_table.stillThere(address, serial);
        if (!s)
            continue;
        if (failed) {
            // The player is not kept waiting for the store: the answers go out although the state
            // is not saved.
            release(*s, batch.outboxCounts[i], batch.inbounds[i]);
            changed(*s); // written again once the store answers
            continue;
        }
        const int64_t version = (*batch.versions)[i];
        // Version 0 marks a write the store did not take, for this session only; the others in the
        // batch are handled as usual.
        if (version == 0) {
            // Another instance carried this conversation on meanwhile: this copy is
            // stale and its answers never go out. The player repeats what it sent.
            m_table.log(*s, "carried on by another instance; this copy is dropped");
            m_table.discard(address);
            continue;
        }
        // The next write must name this version, or it would be taken for a stale copy.
        s->version = version;
        release(*s, batch.outboxCounts[i], batch.inbounds[i]);
    }
}

bool Conversations::mayReload(const Session& s, int64_t now) const
{
    // True only when the copy here can be dropped without loss: it was saved at least once,
    // nothing unsaved or unsent is left, no work is out for it, and the last reload was at least a
    // second ago.
    return s.version > 0 && !s.changed && s.outbox.empty() && s.reports.empty() &&
           s.reportRows.empty() && !s.storeWaiting && !s.jobRunning && s.held.empty() &&
           now - s.lastReloadMs >= kReloadEveryMs;
}

void Conversations::resume(const Address& from, std::span<const uint8_t> datagram, bool opened)
{
    const int64_t now = m_table.clock().monotonicMs();
    Lookup& l = m_lookups[from];
    // One lookup per address: datagrams that arrive while it is out join it and are handled in
    // order when it returns.
    if (l.out) {
        if (l.held.size() < kMaxHeldPerLookup)
            l.held.push_back({{datagram.begin(), datagram.end()}, opened});
        return;
    }
    if (l.missingUntilMs > now)
        return;
    // Too many out at once (a flood of strangers, say): the player repeats it.
    if (m_lookupsOut >= kMaxLookupsOut || m_sessionWorker->busy()) {
        // The entry was made by the indexing above; erasing it keeps refused addresses from
        // filling the map.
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
            // Counted down whatever the outcome, or failed lookups would use up the limit for
            // good.
            --m_lookupsOut;
            resumed(from, *loaded);
            saveChanged();
        });
}

void Conversations::resumed(const Address& from, SessionStore::Loaded& loaded)
{
    auto l = m_lookups.find(from);
    if (l == m_lookups.end())
        return;
    std::vector<Lookup::Datagram> held = std::move(l->second.held);
    const int64_t now = m_table.clock().monotonicMs();
    // The held datagrams are dropped, and the entry stays to remember the miss: at time 10000, the
    // address is not looked up again before 13000.
    if (loaded.outcome == SessionStore::Outcome::Missing) {
        l->second.held.clear();
        l->second.out = false;
        l->second.missingUntilMs = now + kMissingForgetMs;
        return;
    }
    m_lookups.erase(l);
    if (loaded.outcome == SessionStore::Outcome::Failed) {
        if (m_failedSaves++ % 100 == 0)
            m_table.serviceLog("a session cannot be read from the shared store: " +
                               m_sessionStore->lastError());
        return; // the player sends again
    }
    // The session already here is kept and the loaded one ignored, so a fresh login is not
    // overwritten by older state.
    if (m_table.find(from))
        return; // a new login came first
    std::optional<SessionRecord> r = SessionRecord::decode(loaded.state);
    // The range is checked here because the number is cast to the enum below, where an unknown
    // value would match no state.
    if (!r || r->state > static_cast<uint8_t>(Session::State::Closed)) {
        m_table.log(from, "a stored session cannot be read; ignored");
        return;
    }
    if (m_table.count() >= m_table.config().maxSessions) {
        m_table.log(from, "stored session not carried on: session limit reached");
        return;
    }
    Session& s = m_table.add(from);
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
    // Taken over so that this instance's first save continues from the version it loaded.
    s.version = loaded.version;
    s.durableInbound = r->link.lastInbound;
    // The times start afresh, since one machine's monotonic clock means nothing on another.
    s.lastHeardMs = s.lastEchoMs = s.lastReloadMs = now;
    m_table.log(s, "session carried on from the shared store at " +
                       std::to_string(r->link.lastInbound) + "/" +
                       std::to_string(r->link.lastOutbound));
    // A session with a channel is heard only through it: a plain datagram that
    // came before its channel was known is dropped.
    const bool sealed = m_channels && !r->channel.empty() && m_channels->restore(from, r->channel);
    // Run through the receiver in order of arrival, now that the session exists. With a channel
    // restored, records are passed on to be opened and unopened plain datagrams are left out.
    for (const Lookup::Datagram& d : held) {
        if (d.opened || !sealed || ChannelDatagramKind(d.bytes) == ChannelDatagram::Record)
            m_receive(from, d.bytes);
    }
}

void Conversations::tidyStored(int64_t now)
{
    if (!m_sessionStore)
        return;
    // Entries whose lookup is still out are kept, because resumed() needs them to find the held
    // datagrams.
    std::erase_if(m_lookups,
                  [now](const auto& l) { return !l.second.out && l.second.missingUntilMs <= now; });
    // With the worker busy the time is not moved on, so the next call tries again instead of
    // waiting another minute.
    if (now - m_lastExpiryMs >= kExpireEveryMs && !m_sessionWorker->busy()) {
        m_lastExpiryMs = now;
        m_sessionWorker->submit(
            [sessions = m_sessionStore, seconds = m_table.config().sessionTimeoutSeconds] {
                sessions->expire(seconds);
            },
            [] {});
    }
}

} // namespace velkari::server
