#include "service.h"

#include "reportwriter.h"
#include "texts.h"

#include <deque>

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>

namespace velkari::server {

namespace {

// How long a player's request waits for a store that cannot answer (a database
// restarting), asked again every kStoreRetryMs, before the player is told.
constexpr int64_t kStorePatienceMs = 15000;
constexpr int64_t kStoreRetryMs = 1000;
// For a request the player repeats by itself: the failure is answered at once.
constexpr int64_t kNoPatience = INT64_MIN / 2;
// Lost reports are told to the log at most this often.
constexpr int64_t kLostWritesReportMs = 10000;
const char* const kStoreUnavailableText =
    "Velkari cannot reach its records just now. Your player will reconnect by itself in a "
    "moment.";
constexpr std::size_t kMaxUserName = 31; // the login's 32-byte field
constexpr std::size_t kMaxPassword = 15; // the login's 16-byte field
constexpr std::size_t kMaxEmail = 40;
constexpr std::size_t kMaxZip = 5;
constexpr std::size_t kMaxChoice = 40; // drop-down texts: speed, age, music
constexpr std::size_t kMaxSubject = 63;
constexpr std::size_t kMaxReview = 600;
constexpr std::size_t kMaxPublicName = 32;
constexpr const char* kRestartingText =
    "Velkari is restarting. Your player will reconnect by itself in a moment.";
constexpr std::size_t kMaxGenre = 32;
constexpr std::size_t kMaxComments = 200;
constexpr int kMaxOutstandingEvents = 2;
// Bounds on looking sessions up in the shared store for unknown addresses.
constexpr std::size_t kMaxLookupsOut = 256;
constexpr std::size_t kMaxHeldPerLookup = 16;
constexpr int64_t kMissingForgetMs = 3000;
constexpr int64_t kReloadEveryMs = 1000;
constexpr int64_t kRetrySaveMs = 500;
constexpr int64_t kExpireEveryMs = 60000;
// Frames acknowledged while a store read is out, handled when it answers.
constexpr std::size_t kMaxHeldFrames = 64;
// Messages held until a new player is heard from.
constexpr std::size_t kMaxUntilHeard = 16;
const char* const kServiceOwner = "Velkari";

bool printableText(std::string_view s, bool allowLineBreaks)
{
    return std::all_of(s.begin(), s.end(), [&](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return c >= 32 || (allowLineBreaks && (c == '\n' || c == '\r'));
    });
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

int listenersRating(const std::map<int32_t, RatingSummary>& summaries, int32_t trackId)
{
    auto it = summaries.find(trackId);
    if (it == summaries.end() || it->second.count == 0)
        return 0; // the player reads 0 as "no listeners' rating"
    // Ratings of 0 to 10 onto the table's 0 to 15; a rated track never shows as unrated.
    const double avg = static_cast<double>(it->second.sum) / it->second.count;
    return std::clamp(static_cast<int>(avg * 1.5 + 0.5), 1, 15);
}

} // namespace

bool allowedFormText(std::string_view text)
{
    static const std::string_view punctuation = ",.()$!-=+*'\"@_?";
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\n' || c == ' ' || std::isalnum(static_cast<unsigned char>(c)) ||
               punctuation.find(c) != std::string_view::npos;
    });
}

std::string Address::text() const
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
           std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255) + ":" +
           std::to_string(port);
}

struct Service::Session
{
    enum class State
    {
        Checking,    // a login's password is being checked
        NeedAccount, // welcomed without an account: registration or login expected
        Listening,
        Closed, // refused; waiting for the player's goodbye or for expiry
    };

    Address address;
    uint64_t serial = 0;
    Link link;
    int32_t connectionNumber = 0;
    int clientVersion = 0;
    State state = State::Checking;
    bool jobRunning = false;
    int32_t userId = 0;
    std::string userName;
    std::string requestedCode;
    int32_t requestedUserStation = 0;
    // The current station as the player knows it.
    std::string stationCode;
    int32_t userStationId = 0;
    int outstandingEvents = 0;
    int eventsSent = 0;
    int32_t nextEventId = 1;
    std::size_t bannerCursor = 0;
    std::size_t spotCursor = 0;
    int32_t chosenTrack = 0;
    bool chosenReported = true;
    // What a player reports is stored as often as a player can send it: an
    // artist visit and a review for each track chosen, a click for each banner
    // shown, one usage report (at its goodbye). The rest is counted and dropped.
    bool artistVisitStored = false;
    bool reviewStored = false;
    int bannersClickable = 0;
    bool usageStored = false;
    bool modem = true;
    int64_t lastHeardMs = 0;
    int64_t lastEchoMs = 0;
    int32_t echoCounter = 0;
    std::function<void(Session&)> waitingCheck; // a password check held back
    bool toldWaiting = false;
    bool storeWaiting = false; // a store read is out; later frames wait for it
    // Until the player acknowledges a message or sends its next request, only
    // one message of ours is out: the login's address may be forged, and a
    // forged address then gets less than the login was. The rest wait here.
    bool heard = false;
    std::vector<Outgoing> untilHeard;
    bool loginUnacknowledged = false; // until the store has looked the name up
    std::deque<HeldFrame> held;       // acknowledged, to be handled in order

    // With sessions in the shared store:
    int64_t version = 0;  // of the stored copy this one continues; 0 before the first save
    bool changed = false; // in m_changed
    std::deque<std::vector<uint8_t>> outbox;          // datagrams waiting for the save
    std::vector<std::function<bool(Store&)>> reports; // stored with the save
    std::vector<Report> reportRows;                   // the same, in one transaction
    int32_t durableInbound = 0; // the last inbound number whose handling is saved
    int64_t lastReloadMs = 0;
};

struct Service::SaveBatch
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

struct Service::HeldFrame
{
    int8_t type = 0;
    int32_t seq = 0;
    std::vector<uint8_t> payload;
};

Service::Service(ServiceConfig config, Store& store, const Clock& clock, Transport& transport,
                 Worker& worker, LogSink log)
    : m_config(std::move(config)), m_store(store), m_clock(clock), m_transport(transport),
      m_worker(worker), m_log(std::move(log)), m_library(std::make_shared<Library>())
{
}

Service::~Service() = default;

void Service::log(const Session& s, const std::string& text)
{
    log(s.address, (s.userName.empty() ? "" : s.userName + " ") + text);
}

void Service::log(const Address& from, const std::string& text)
{
    if (m_peerLog)
        m_peerLog(from.ip, from.text() + " " + text);
    else if (m_log)
        m_log(from.text() + " " + text);
}

void Service::send(Session& s, const Outgoing& message)
{
    if (!s.heard && s.link.pendingCount() > 0) {
        // Only what a login makes us say waits here: a few messages.
        if (s.untilHeard.size() < kMaxUntilHeard)
            s.untilHeard.push_back(message);
        return;
    }
    deliver(s, s.link.send(message, m_clock.monotonicMs()));
}

bool Service::makeRoomAt(uint32_t ip)
{
    // A full address gives a new login the place of a guess: a session whose
    // password was wrong, or whose check waits for wrong ones before it. An
    // owner behind a guesser's router so still gets in; the guesses only churn.
    auto pick = [&](const Address& a, uint64_t serial, bool waiting) {
        if (a.ip != ip || !stillThere(a, serial))
            return false;
        drop(a, waiting ? "made room for a login: its password check waited on wrong passwords"
                        : "made room for a login: its password was wrong");
        return true;
    };
    for (auto it = m_wrongPasswordSessions.begin(); it != m_wrongPasswordSessions.end();) {
        const auto [a, serial] = *it;
        if (!stillThere(a, serial)) {
            it = m_wrongPasswordSessions.erase(it);
            continue;
        }
        if (a.ip == ip) {
            m_wrongPasswordSessions.erase(it);
            return pick(a, serial, false);
        }
        ++it;
    }
    for (const WaitingJob& job : m_waitingChecks)
        if (job.account != 0 && m_throttle.wrongFor(job.account, ip) > 0 &&
            pick(job.address, job.serial, true))
            return true;
    return false;
}

void Service::heardFrom(Session& s)
{
    if (s.heard)
        return;
    s.heard = true;
    std::vector<Outgoing> waiting = std::move(s.untilHeard);
    s.untilHeard.clear();
    for (const Outgoing& m : waiting)
        send(s, m);
}

void Service::deliver(Session& s, std::vector<uint8_t> datagram)
{
    if (!m_sessionStore) {
        m_transport.sendTo(s.address, datagram);
        return;
    }
    s.outbox.push_back(std::move(datagram));
    changed(s);
}

void Service::changed(Session& s)
{
    if (s.changed)
        return;
    s.changed = true;
    m_changed.emplace_back(s.address, s.serial);
}

void Service::release(Session& s, std::size_t count, int32_t inbound)
{
    for (std::size_t i = 0; i < count && !s.outbox.empty(); ++i) {
        m_transport.sendTo(s.address, s.outbox.front());
        s.outbox.pop_front();
    }
    s.durableInbound = std::max(s.durableInbound, inbound);
}

void Service::storeWrite(Session& s, std::function<bool(Store&)> write)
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

void Service::report(Session& s, Report r)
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

void Service::dropReport(Session& s, const char* what)
{
    // The log line would be a write of its own: one in a thousand.
    if (m_droppedReports++ % 1000 == 0)
        log(s, std::string(what) + " beyond what a player sends; not stored (" +
                   std::to_string(m_droppedReports) + " such reports so far)");
}

template <class T>
void Service::storeRead(Session& s, std::function<Fetched<T>(Store&)> read,
                        std::function<void(Session&, Fetched<T>&)> then, int64_t firstTryMs)
{
    if (firstTryMs == -1)
        firstTryMs = m_clock.monotonicMs();
    s.storeWaiting = true;
    const auto answered = [this, read, then, firstTryMs](Session& again, Fetched<T>& value) {
        if (value.failed() && m_clock.monotonicMs() - firstTryMs < kStorePatienceMs) {
            // A database that restarts is back in a moment: ask again soon. The
            // player waits meanwhile, as for any slow answer.
            m_storeRetries.push_back({m_clock.monotonicMs() + kStoreRetryMs, again.address,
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
        saveChanged();
    };
    if (!m_storeWorker) {
        Fetched<T> value = read(m_store);
        answered(s, value);
        return;
    }
    auto value = std::make_shared<Fetched<T>>();
    const Address from = s.address;
    const uint64_t serial = s.serial;
    m_storeWorker->submit(
        [&store = m_store, value, read] {
            try {
                *value = read(store);
            } catch (const std::exception&) {
                *value = Fetched<T>::failure(); // asked again like any failure
            }
        },
        [this, from, serial, value, answered] {
            if (Session* again = stillThere(from, serial))
                answered(*again, *value);
        });
}

void Service::retryStoreReads(int64_t now)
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

void Service::reportLostWrites(int64_t now)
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

void Service::storeCannotAnswer(Session& s, const char* what)
{
    log(s, std::string("the store cannot answer (") + what + "); the player is asked to come back");
    send(s, serverText(TextKind::Restarting, kStoreUnavailableText));
    s.state = Session::State::Closed;
}

void Service::acknowledgeLogin(Session& s)
{
    s.loginUnacknowledged = false;
    s.link.receive(Frame{static_cast<int8_t>(ClientType::Login), 1, {}}, m_clock.monotonicMs());
    deliver(s, ackDatagram(1));
}

void Service::handleHeld(const Address& from, uint64_t serial)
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
        handle(*s, Frame{f.type, f.seq, f.payload});
    }
}

Service::Session* Service::stillThere(const Address& a, uint64_t serial)
{
    auto it = m_sessions.find(a);
    if (it == m_sessions.end() || it->second->serial != serial)
        return nullptr;
    return it->second.get();
}

void Service::discard(const Address& a)
{
    auto it = m_sessions.find(a);
    if (it == m_sessions.end())
        return;
    if (auto n = m_sessionsPerAddress.find(a.ip);
        n != m_sessionsPerAddress.end() && --n->second == 0)
        m_sessionsPerAddress.erase(n);
    m_sessions.erase(it);
}

void Service::drop(const Address& a, const char* why)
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

// ---- Receiving ----

void Service::receive(const Address& from, std::span<const uint8_t> datagram)
{
    receiveOne(from, datagram);
    if (!m_savesPerBurst)
        saveChanged();
}

void Service::receiveOne(const Address& from, std::span<const uint8_t> datagram)
{
    std::optional<Frame> frame = parseFrame(datagram);
    if (!frame)
        return;
    if (frame->type == static_cast<int8_t>(ClientType::Login) && frame->seq == 1) {
        onLogin(from, *frame);
        return;
    }
    auto it = m_sessions.find(from);
    if (it == m_sessions.end()) {
        // Another instance may have served it until now.
        if (m_sessionStore)
            resume(from, datagram);
        return; // no conversation: the player finds out and logs in again
    }
    Session& s = *it->second;
    s.lastHeardMs = m_clock.monotonicMs();
    const bool accountRequest = frame->type == static_cast<int8_t>(ClientType::Register) ||
                                frame->type == static_cast<int8_t>(ClientType::ExistingAccount);
    // Left unacknowledged while hashing is saturated or this session's check runs,
    // so the player repeats it.
    const bool next = frame->seq == s.link.lastInboundSeq() + 1;
    if (accountRequest && (m_worker.busy() || s.jobRunning) && next)
        return;
    // The session's queues are bounded the same way: with kMaxHeldFrames frames
    // waiting behind a store read, or maxPendingPerSession messages of ours not
    // yet acknowledged, the next request is left unacknowledged. The player
    // sends it again two seconds later; nothing is lost, and a player that
    // never takes what we send is ended by tick(). A goodbye, sent only once,
    // is always taken.
    if (next && frame->type != 0 && frame->type != static_cast<int8_t>(ClientType::Goodbye) &&
        (s.held.size() >= kMaxHeldFrames || s.link.pendingCount() >= m_config.maxPendingPerSession))
        return;
    const std::size_t pendingBefore = s.link.pendingCount();
    switch (s.link.receive(*frame, s.lastHeardMs)) {
    case Link::Verdict::Acked:
        if (s.link.pendingCount() < pendingBefore)
            heardFrom(s);
        return;
    case Link::Verdict::Early:
        // Numbers this copy has not seen: the player may have gone on at another
        // instance meanwhile and come back.
        if (m_sessionStore && mayReload(s, s.lastHeardMs)) {
            log(s, "read again from the shared store");
            discard(from);
            resume(from, datagram);
        }
        return;
    case Link::Verdict::Duplicate:
        // One whose handling is not saved yet is acknowledged with the save.
        if (!m_sessionStore || frame->seq <= s.durableInbound)
            m_transport.sendTo(from, ackDatagram(frame->seq));
        return;
    case Link::Verdict::Handle:
        deliver(s, ackDatagram(frame->seq));
        heardFrom(s);
        break;
    }
    // While a store read is out, what follows waits for its answer, in order.
    if (s.storeWaiting || !s.held.empty()) {
        s.held.push_back({frame->type, frame->seq,
                          std::vector<uint8_t>(frame->payload.begin(), frame->payload.end())});
        return;
    }
    // A refused player disconnects: its goodbye still ends the session.
    if (s.state == Session::State::Closed &&
        frame->type != static_cast<int8_t>(ClientType::Goodbye))
        return;
    handle(s, *frame);
}

void Service::handle(Session& s, const Frame& f)
{
    const auto type = static_cast<ClientType>(f.type);
    const bool listening = s.state == Session::State::Listening;
    switch (type) {
    case ClientType::Register:
        onRegister(s, f.payload);
        return;
    case ClientType::ExistingAccount:
        onExistingAccount(s, f.payload);
        return;
    case ClientType::Goodbye:
        if (m_sessionStore)
            m_removals.push_back(sessionKey(s.address.ip, s.address.port));
        drop(s.address, "goodbye");
        return;
    case ClientType::KeepAlive:
        log(s, "keep-alive"); // being heard is all it is for
        return;
    case ClientType::EchoReply:
        if (auto e = parseEchoReply(f.payload); e && e->second == s.echoCounter)
            log(s, "echo round trip " +
                       std::to_string(static_cast<int32_t>(m_clock.monotonicMs()) - e->first) +
                       " ms");
        return;
    case ClientType::SpeedClass:
        if (auto v = parseShort(f.payload)) {
            s.modem = *v != 0;
            log(s, s.modem ? "speed class modem" : "speed class fast");
        }
        return;
    case ClientType::BannerRequest:
        onBannerRequest(s);
        return;
    case ClientType::StationUsage:
        onUsage(s, f.payload);
        return;
    default:
        break;
    }
    if (!listening) {
        log(s, "request " + std::to_string(f.type) + " before an account; ignored");
        return;
    }
    switch (type) {
    case ClientType::TuneStation:
        onTune(s, f.payload);
        break;
    case ClientType::OpenUserStation:
        onOpenUserStation(s, f.payload);
        break;
    case ClientType::Ready:
        onReady(s);
        break;
    case ClientType::TrackChosen:
        if (auto id = parseShort(f.payload))
            onTrackChosen(s, *id);
        break;
    case ClientType::PaneEventStarted:
    case ClientType::PaneRecallStarted:
        if (auto id = parseShort(f.payload))
            onPaneStarted(s, type == ClientType::PaneRecallStarted, *id);
        break;
    case ClientType::RateTrack:
        onRate(s, f.payload);
        break;
    case ClientType::TrackPlayed:
        onTrackPlayed(s, f.payload);
        break;
    case ClientType::Review:
        onReview(s, f.payload);
        break;
    case ClientType::MyStationInfo:
        onMyStation(s, f.payload);
        break;
    case ClientType::BannerClicked:
        if (auto id = parseShort(f.payload); id && m_library->banner(*id)) {
            if (s.bannersClickable == 0) {
                dropReport(s, "banner click");
                break;
            }
            --s.bannersClickable;
            report(s, Report{Report::Kind::BannerClick, s.userId, *id});
            log(s, "banner " + std::to_string(*id) + " clicked");
        }
        break;
    case ClientType::ArtistInfo:
        if (auto id = parseShort(f.payload); id && m_library->artists.count(*id)) {
            if (s.artistVisitStored) {
                dropReport(s, "artist info");
                break;
            }
            s.artistVisitStored = true;
            report(s, Report{Report::Kind::ArtistVisit, s.userId, *id});
            log(s, "artist info " + std::to_string(*id));
        }
        break;
    default:
        log(s, "unknown request type " + std::to_string(f.type));
        break;
    }
}

// ---- Accounts ----

void Service::onLogin(const Address& from, const Frame& f)
{
    auto it = m_sessions.find(from);
    std::optional<LoginRequest> login = parseLogin(f.payload);
    if (it != m_sessions.end() && login &&
        it->second->connectionNumber == login->connectionNumber) {
        if (it->second->loginUnacknowledged)
            return; // its name is still being looked up
        // The same conversation's login again: its acknowledgement was lost.
        it->second->lastHeardMs = m_clock.monotonicMs();
        m_transport.sendTo(from, ackDatagram(1));
        return;
    }
    if (!login) {
        log(from, "malformed login; ignored");
        return;
    }
    const bool checksPassword = !login->userName.empty();
    if (it == m_sessions.end() && m_sessions.size() >= m_config.maxSessions) {
        log(from, "login refused: session limit reached");
        return; // unacknowledged: the player reports it cannot connect
    }
    if (it == m_sessions.end()) {
        auto n = m_sessionsPerAddress.find(from.ip);
        if (n != m_sessionsPerAddress.end() && n->second >= m_config.maxSessionsPerAddress &&
            !makeRoomAt(from.ip)) {
            log(from, "login refused: this address has too many sessions");
            return;
        }
    }
    if (checksPassword && m_worker.busy())
        return; // unacknowledged: the player sends it again in two seconds
    if (it != m_sessions.end())
        drop(from, "the player logged in again");

    auto owned = std::make_unique<Session>();
    Session& s = *owned;
    s.address = from;
    s.serial = m_nextSerial++;
    s.connectionNumber = login->connectionNumber;
    s.clientVersion = login->clientVersion;
    s.requestedCode = login->stationCode;
    s.requestedUserStation = login->userStationId;
    s.lastHeardMs = s.lastEchoMs = m_clock.monotonicMs();
    m_sessions[from] = std::move(owned);
    ++m_sessionsPerAddress[from.ip];
    log(s, "login version " + std::to_string(login->clientVersion) +
               (checksPassword ? " as " + login->userName : " without an account") +
               (login->stationCode.empty() ? "" : " station " + login->stationCode));

    if (!checksPassword) {
        acknowledgeLogin(s);
        welcomed(s, 0, {});
        s.state = Session::State::NeedAccount;
    } else {
        // Acknowledged once the store has looked the name up: a store that cannot
        // answer leaves the login unanswered, and the player sends it again.
        s.loginUnacknowledged = true;
        storeRead<UserRecord>(
            s, [name = login->userName](Store& st) { return st.userByName(name); },
            [this, name = login->userName, password = login->password](Session& s,
                                                                       Fetched<UserRecord>& user) {
                if (user.failed()) {
                    drop(s.address, "the store cannot answer; the login is left unanswered");
                    return;
                }
                acknowledgeLogin(s);
                if (!user) {
                    s.userName = name;
                    refuse(s, RegistrationReason::NobodyByThatName);
                    return;
                }
                verifyPassword(
                    s, *user, password, [this](Session& again, const UserRecord& u, bool right) {
                        again.userName = u.name;
                        if (!right) {
                            log(again, "wrong password");
                            send(again, wrongPassword());
                            again.state = Session::State::Closed;
                            m_wrongPasswordSessions.emplace_back(again.address, again.serial);
                            return;
                        }
                        welcomed(again, u.id, u.name);
                        again.state = Session::State::Listening;
                        sendStations(again);
                    });
            },
            kNoPatience);
    }
}

void Service::verifyPassword(Session& s, const UserRecord& user, const std::string& password,
                             Checked then)
{
    const int64_t now = m_clock.monotonicMs();
    s.jobRunning = true;
    if (!m_throttle.mayStart(user.id, s.address.ip, now) || m_worker.busy()) {
        if (!s.toldWaiting)
            log(s, "password check waits: too many wrong passwords or checks");
        s.toldWaiting = true;
        s.waitingCheck = [this, user, password, then](Session& again) {
            verifyPassword(again, user, password, then);
        };
        m_waitingChecks.push_back({s.address, s.serial, user.id});
        return;
    }
    m_throttle.started(user.id, s.address.ip, now);
    auto right = std::make_shared<bool>(false);
    const Address from = s.address;
    const uint64_t serial = s.serial;
    m_worker.submit(
        [right, hash = user.passwordHash, password] { *right = checkPassword(hash, password); },
        [this, from, serial, right, user, then] {
            m_throttle.finished(user.id, from.ip, *right, m_clock.monotonicMs());
            Session* again = stillThere(from, serial);
            if (!again)
                return;
            again->jobRunning = false;
            then(*again, user, *right);
            saveChanged();
        });
}

void Service::welcomed(Session& s, int32_t userId, const std::string& name)
{
    s.userId = userId;
    s.userName = name;
    send(s, welcome(userId));
    log(s, "welcome user " + std::to_string(userId));
    if (s.clientVersion < m_config.latestVersion) {
        const bool outdated = s.clientVersion < m_config.minVersion;
        send(s, newVersion(!outdated, m_config.webBase() + "download/"));
        log(s, outdated ? "told the player it is outdated" : "told the player of a new version");
    }
}

void Service::refuse(Session& s, RegistrationReason reason)
{
    static const char* const names[] = {"name taken", "bad characters", "already registered",
                                        "not your password", "nobody by that name"};
    send(s, registrationError(reason));
    log(s, std::string("account refused: ") + names[static_cast<int>(reason)]);
    s.state = Session::State::Closed;
}

void Service::accountReady(Session& s, bool created, int32_t userId, const std::string& name)
{
    s.userId = userId;
    s.userName = name;
    s.state = Session::State::Listening;
    send(s, accountAccepted(created, userId));
    log(s, created ? "registered as user " + std::to_string(userId)
                   : "logged in as user " + std::to_string(userId));
    sendStations(s);
}

void Service::onRegister(Session& s, std::span<const uint8_t> payload)
{
    std::optional<RegisterRequest> r = parseRegister(payload);
    if (!r) {
        log(s, "malformed registration; ignored");
        return;
    }
    s.userName = r->userName;
    if (s.state != Session::State::NeedAccount) {
        refuse(s, RegistrationReason::AlreadyRegistered);
        return;
    }
    const bool fits = !r->userName.empty() && r->userName.size() <= kMaxUserName &&
                      !r->password.empty() && r->password.size() <= kMaxPassword &&
                      r->email.size() <= kMaxEmail && r->zip.size() <= kMaxZip &&
                      r->speed.size() <= kMaxChoice && r->age.size() <= kMaxChoice &&
                      r->music.size() <= kMaxChoice;
    const bool clean =
        allowedFormText(r->userName) && allowedFormText(r->password) && allowedFormText(r->email) &&
        allowedFormText(r->zip) && printableText(r->speed, false) && printableText(r->age, false) &&
        printableText(r->music, false) && r->userName.find('\n') == std::string::npos &&
        r->password.find('\n') == std::string::npos;
    if (!fits || !clean) {
        refuse(s, RegistrationReason::BadCharacters);
        return;
    }
    storeRead<UserRecord>(
        s, [name = r->userName](Store& st) { return st.userByName(name); },
        [this, req = *r](Session& s, Fetched<UserRecord>& existing) {
            if (existing.failed()) {
                storeCannotAnswer(s, "registration");
                return;
            }
            s.jobRunning = true;
            if (existing) {
                // The same name and password again is a player that forgot it
                // registered. That answer tells whether a password is right, so it
                // waits like a login.
                verifyPassword(s, *existing, req.password,
                               [this](Session& again, const UserRecord&, bool same) {
                                   refuse(again, same ? RegistrationReason::AlreadyRegistered
                                                      : RegistrationReason::NameTaken);
                               });
                return;
            }
            createAccount(s, req);
        });
}

void Service::createAccount(Session& s, const RegisterRequest& r)
{
    const int64_t now = m_clock.monotonicMs();
    // New accounts from one address wait longer and longer, and only one new
    // password is hashed at a time: the other hashing threads stay for logins.
    if (!m_registrations.mayStart(s.address.ip, now) || m_accountsHashing > 0 || m_worker.busy()) {
        if (!s.toldWaiting)
            log(s, "registration waits: too many new accounts from this address, or hashing busy");
        s.toldWaiting = true;
        s.waitingCheck = [this, r](Session& again) { createAccount(again, r); };
        m_waitingChecks.push_back({s.address, s.serial, 0});
        return;
    }
    m_registrations.started(s.address.ip, now);
    ++m_accountsHashing;
    const Address from = s.address;
    const uint64_t serial = s.serial;
    auto user = std::make_shared<NewUser>();
    user->name = r.userName;
    user->email = r.email;
    user->speed = r.speed;
    user->age = r.age;
    user->music = r.music;
    user->zip = r.zip;
    user->male = r.male;
    user->mailings = r.mailings;
    m_worker.submit([user, pw = r.password,
                     cost = m_config.hashCost] { user->passwordHash = hashPassword(pw, cost); },
                    [this, from, serial, user] {
                        --m_accountsHashing;
                        Session* again = stillThere(from, serial);
                        if (!again)
                            return;
                        again->jobRunning = false;
                        if (user->passwordHash.empty()) {
                            log(*again, "password hashing failed");
                            send(*again, serverText(TextKind::Notice,
                                                    "The service could not register you just now. "
                                                    "Please try again later."));
                            again->state = Session::State::Closed;
                            saveChanged();
                            return;
                        }
                        storeRead<int32_t>(
                            *again, [user](Store& st) { return st.createUser(*user); },
                            [this, user](Session& again, Fetched<int32_t>& id) {
                                if (id.failed()) {
                                    storeCannotAnswer(again, "registration");
                                    return;
                                }
                                if (!id) {
                                    refuse(again, RegistrationReason::NameTaken);
                                    return;
                                }
                                accountReady(again, true, *id, user->name);
                            });
                        saveChanged();
                    });
}

void Service::onExistingAccount(Session& s, std::span<const uint8_t> payload)
{
    std::optional<ExistingAccountRequest> r = parseExistingAccount(payload);
    if (!r) {
        log(s, "malformed account login; ignored");
        return;
    }
    s.userName = r->userName;
    if (s.state != Session::State::NeedAccount) {
        refuse(s, RegistrationReason::AlreadyRegistered);
        return;
    }
    if (r->userName.size() > kMaxUserName) {
        refuse(s, RegistrationReason::NobodyByThatName);
        return;
    }
    storeRead<UserRecord>(
        s, [name = r->userName](Store& st) { return st.userByName(name); },
        [this, password = r->password](Session& s, Fetched<UserRecord>& user) {
            if (user.failed()) {
                storeCannotAnswer(s, "account login");
                return;
            }
            if (!user) {
                refuse(s, RegistrationReason::NobodyByThatName);
                return;
            }
            verifyPassword(s, *user, password,
                           [this](Session& again, const UserRecord& u, bool right) {
                               if (right)
                                   accountReady(again, false, u.id, u.name);
                               else
                                   refuse(again, RegistrationReason::NotYourPassword);
                           });
        });
}

// ---- Stations ----

void Service::sendStationList(Session& s)
{
    std::vector<StationEntry> entries;
    for (const LibraryStation& st : m_library->stations)
        entries.push_back({st.code, wireText(st.name)});
    // One datagram holds about 280 stations: a longer list goes in as many as it
    // takes, each a list of its own that the player adds to what it knows. The
    // presets are filled from the first one, which starts as the library does.
    std::span<const StationEntry> left(entries);
    int lists = 0;
    do {
        std::size_t fitted = 0;
        send(s, stationList(left, &fitted));
        ++lists;
        if (fitted == 0)
            break;
        left = left.subspan(fitted);
    } while (!left.empty());
    if (lists > 1)
        log(s, "station list of " + std::to_string(entries.size()) + " stations in " +
                   std::to_string(lists) + " datagrams");
}

void Service::sendStations(Session& s)
{
    sendStationList(s);
    if (m_library->stations.empty()) {
        send(s, serverText(TextKind::Notice, "This Velkari service has no stations yet."));
        log(s, "no stations to offer");
        return;
    }
    const std::string code = s.requestedCode;
    if (code.empty()) {
        sendServiceStation(s, m_library->stations.front());
        return;
    }
    sendStation(s, code, s.requestedUserStation, [this, code](Session& again) {
        send(again, stationRemoved(code, again.requestedUserStation));
        if (!m_library->stations.empty())
            sendServiceStation(again, m_library->stations.front());
    });
}

void Service::sendStation(Session& s, const std::string& code, int32_t userStationId,
                          std::function<void(Session&)> missing)
{
    if (code == "mysn") {
        s.stationCode = code;
        s.userStationId = 0;
        s.outstandingEvents = 0;
        send(s, stationInfo("mysn", 0, "MyStation", 0, {}));
        log(s, "station mysn");
        return;
    }
    if (userStationId > 0) {
        storeRead<Publication>(
            s, [userStationId](Store& st) { return st.publicationById(userStationId); },
            [this, missing](Session& s, Fetched<Publication>& p) {
                if (p.failed())
                    send(s, serverText(TextKind::OneTime, kStoreUnavailableText));
                else if (p)
                    sendUserStation(s, *p);
                else
                    missing(s);
            });
        return;
    }
    const LibraryStation* st = m_library->station(code);
    if (!st) {
        missing(s);
        return;
    }
    sendServiceStation(s, *st);
}

void Service::sendServiceStation(Session& s, const LibraryStation& st)
{
    const auto ratings = m_store.ratingSummaries();
    std::vector<TableTrack> table;
    for (int32_t id : st.trackIds) {
        const LibraryTrack* t = m_library->track(id);
        if (t)
            table.push_back({static_cast<int16_t>(id), listenersRating(ratings, id),
                             t->producerRating, t->artistId});
    }
    s.stationCode = st.code;
    s.userStationId = 0;
    s.outstandingEvents = 0;
    send(s, stationInfo(st.code, 0, wireText(st.name), st.noRepeatWindow, table));
    log(s, "station " + st.code + " with " + std::to_string(table.size()) + " tracks");
}

void Service::sendUserStation(Session& s, const Publication& p)
{
    const auto ratings = m_store.ratingSummaries();
    std::vector<TableTrack> table;
    for (const auto& [id, weight] : p.tracks) {
        const LibraryTrack* t = m_library->track(id);
        if (t && table.size() < static_cast<std::size_t>(kMaxTrackRecords))
            table.push_back({static_cast<int16_t>(id), listenersRating(ratings, id),
                             std::clamp(weight, 0, 15), t->artistId});
    }
    s.stationCode = "plik";
    s.userStationId = p.id;
    s.outstandingEvents = 0;
    send(s, stationInfo("plik", p.id, wireText(p.name), 0, table));
    log(s, "user station '" + p.name + "' of " + p.ownerName);
}

void Service::onTune(Session& s, std::span<const uint8_t> payload)
{
    std::optional<TuneStationRequest> t = parseTuneStation(payload);
    if (!t)
        return;
    sendStation(s, t->code, t->code == "plik" || t->userStationId > 0 ? t->userStationId : 0,
                [this, code = t->code, id = t->userStationId](Session& again) {
                    send(again, stationRemoved(code, id));
                    log(again, "tune to unknown station " + code);
                });
}

void Service::onOpenUserStation(Session& s, std::span<const uint8_t> payload)
{
    std::optional<std::string> name = parseOpenUserStation(payload);
    if (!name)
        return;
    const std::string shown = printableText(*name, false) ? *name : std::string("?");
    const auto nobody = [this, shown](Session& s) {
        send(s,
             serverText(TextKind::OneTime, "Nobody broadcasts a station called '" + shown + "'."));
        log(s, "no user station '" + shown + "'");
    };
    if (!printableText(*name, false)) {
        nobody(s);
        return;
    }
    storeRead<Publication>(
        s, [name = *name](Store& st) { return st.publicationByName(name); },
        [this, nobody](Session& s, Fetched<Publication>& p) {
            if (p.failed())
                send(s, serverText(TextKind::OneTime, kStoreUnavailableText));
            else if (p)
                sendUserStation(s, *p);
            else
                nobody(s);
        });
}

// ---- Schedule ----

void Service::onReady(Session& s)
{
    // One event ahead of the player; a player that asks faster than it plays is
    // not given more.
    if (s.outstandingEvents >= kMaxOutstandingEvents)
        return;
    ++s.eventsSent;
    EventKind kind = EventKind::Track;
    if (m_config.paneEvery > 0 && !m_library->spots.empty() &&
        s.eventsSent % m_config.paneEvery == 0) {
        const bool recall = (s.eventsSent / m_config.paneEvery) % 2 == 0;
        kind = recall && !m_library->banners.empty() ? EventKind::PaneRecall : EventKind::Pane;
    }
    const int32_t id = s.nextEventId++;
    ++s.outstandingEvents;
    send(s, scheduleEvent(kind, id));
    log(s, std::string("schedule ") +
               (kind == EventKind::Track  ? "track"
                : kind == EventKind::Pane ? "pane"
                                          : "recall") +
               " event " + std::to_string(id));
}

void Service::onTrackChosen(Session& s, int16_t trackId)
{
    // A choice answers a schedule event; one without is still answered, so a
    // player whose event crossed a change of station gets its stream, but
    // not stored.
    const bool answersEvent = s.outstandingEvents > 0;
    s.outstandingEvents = std::max(0, s.outstandingEvents - 1);
    const Library& lib = *m_library;
    const LibraryTrack* t = lib.track(trackId);
    if (!t) {
        // The track went away since the player got its table: play another of the
        // station so the player is not left waiting for a stream.
        const LibraryStation* st = lib.station(s.stationCode);
        if (!st && !lib.stations.empty())
            st = &lib.stations.front();
        if (st && !st->trackIds.empty())
            t = lib.track(
                st->trackIds[static_cast<std::size_t>(s.eventsSent) % st->trackIds.size()]);
        log(s, "chose unknown track " + std::to_string(trackId) +
                   (t ? "; playing " + std::to_string(t->id) + " instead" : "; nothing to play"));
        if (!t)
            return;
    }
    s.chosenTrack = t->id;
    s.chosenReported = false;
    if (answersEvent) {
        s.artistVisitStored = false;
        s.reviewStored = false;
        report(s, Report{Report::Kind::Chosen, s.userId, t->id, 0, 0, s.stationCode});
    } else {
        dropReport(s, "track chosen without a schedule event");
    }

    const std::string base = m_config.webBase();
    const MediaAddresses media = m_config.media();
    send(s, playStream(t->id, media.trackStream(lib, *t)));
    TrackDetails d;
    d.trackId = t->id;
    d.albumId = t->albumId;
    d.artistId = t->artistId;
    // The library's texts are UTF-8; the player's are Latin-1.
    d.title = wireText(t->title);
    d.album = wireText(t->album);
    d.artist = wireText(t->artist);
    d.coverPath = media.trackCover(lib, *t);
    d.artistPage = base + "start.html?artist=" + std::to_string(t->artistId);
    send(s, trackInfo(d));

    std::string lines = d.title + " by " + d.artist;
    if (!d.album.empty())
        lines += "\nFrom the album \"" + d.album + "\"";
    const RatingSummary r = m_store.ratingSummary(t->id);
    if (r.count > 0) {
        const int tenths = r.sum * 10 / r.count;
        lines += "\nListeners rate it " + std::to_string(tenths / 10) + "." +
                 std::to_string(tenths % 10) + " of 10";
    } else {
        lines += "\nNobody has rated this track yet";
    }
    send(s, trackHeadlines(t->id, lines));
    log(s, "chose track " + std::to_string(t->id) + " '" + t->title + "'");
}

void Service::onPaneStarted(Session& s, bool recall, int16_t eventId)
{
    s.outstandingEvents = std::max(0, s.outstandingEvents - 1);
    const Library& lib = *m_library;
    if (lib.spots.empty())
        return;
    const LibrarySpot& spot = lib.spots[s.spotCursor++ % lib.spots.size()];
    const std::string base = m_config.webBase();
    const MediaAddresses media = m_config.media();
    const std::string stream = media.spotStream(lib, spot);
    if (!recall || lib.banners.empty()) {
        send(s, paneSpot(stream, media.spotLiner(lib, spot)));
        log(s, "pane event " + std::to_string(eventId) + " spot " + std::to_string(spot.id));
        return;
    }
    const LibraryBanner& b = lib.banners[s.bannerCursor++ % lib.banners.size()];
    s.bannersClickable = std::min(s.bannersClickable + 1, 4);
    send(s,
         bannerSpot(b.id, stream, media.bannerPicture(lib, b),
                    b.link.empty() ? base + "start.html?banner=" + std::to_string(b.id) : b.link));
    log(s, "recall event " + std::to_string(eventId) + " spot " + std::to_string(spot.id) +
               " banner " + std::to_string(b.id));
}

void Service::onBannerRequest(Session& s)
{
    const Library& lib = *m_library;
    if (lib.banners.empty())
        return;
    const LibraryBanner& b = lib.banners[s.bannerCursor++ % lib.banners.size()];
    s.bannersClickable = std::min(s.bannersClickable + 1, 4);
    const std::string base = m_config.webBase();
    send(s, banner(static_cast<int16_t>(m_config.bannerSeconds), b.id,
                   m_config.media().bannerPicture(lib, b),
                   b.link.empty() ? base + "start.html?banner=" + std::to_string(b.id) : b.link));
    log(s, "banner " + std::to_string(b.id));
}

// ---- Reports ----

void Service::onRate(Session& s, std::span<const uint8_t> payload)
{
    std::optional<RateTrackRequest> r = parseRateTrack(payload);
    if (!r || !m_library->track(r->trackId))
        return;
    const auto rate = [this, track = r->trackId](Session& s, int rating) {
        if (rating < 0 || rating > 10) {
            log(s, "rating " + std::to_string(rating) + " out of range; ignored");
            return;
        }
        storeWrite(s, [user = s.userId, track, rating](Store& st) {
            return st.setRating(user, track, rating);
        });
        log(s, "rated track " + std::to_string(track) + " " + std::to_string(rating));
    };
    if (!r->hadRating) {
        rate(s, r->value);
        return;
    }
    // A change: the player sends the difference to the rating it had.
    storeRead<int>(
        s, [user = s.userId, track = r->trackId](Store& st) { return st.rating(user, track); },
        [this, rate, change = r->value](Session& s, Fetched<int>& old) {
            if (old.failed()) {
                log(s, "rating change lost: the store cannot answer");
                return;
            }
            if (!old) {
                log(s, "rating change for a track not rated here; ignored");
                return;
            }
            rate(s, *old + change);
        });
}

void Service::onTrackPlayed(Session& s, std::span<const uint8_t> payload)
{
    std::optional<TrackPlayedRequest> p = parseTrackPlayed(payload);
    if (!p)
        return;
    // Only the track this conversation chose last counts, once.
    if (p->trackId != s.chosenTrack || s.chosenReported) {
        log(s, "played report for track " + std::to_string(p->trackId) + " not chosen; ignored");
        return;
    }
    s.chosenReported = true;
    report(s, Report{Report::Kind::Played, s.userId, p->trackId, 0, 0, p->stationCode});
    log(s, "played track " + std::to_string(p->trackId));
}

void Service::onUsage(Session& s, std::span<const uint8_t> payload)
{
    std::optional<std::vector<UsageRecord>> records = parseStationUsage(payload);
    if (!records || s.userId == 0)
        return;
    if (s.usageStored) {
        dropReport(s, "station usage");
        return;
    }
    s.usageStored = true;
    std::string summary;
    for (const UsageRecord& u : *records) {
        if (u.minutes < 0 || !printableText(u.code, false))
            continue;
        report(s, Report{Report::Kind::Usage, s.userId, 0, 0, u.minutes, u.code});
        summary += " " + u.code + "=" + std::to_string(u.minutes);
    }
    log(s, "usage" + (summary.empty() ? std::string(" none") : summary));
}

void Service::onReview(Session& s, std::span<const uint8_t> payload)
{
    std::optional<ReviewRequest> r = parseReview(payload);
    if (!r)
        return;
    const LibraryTrack* t = m_library->track(r->trackId);
    const bool ok = t && r->rating >= 1 && r->rating <= 5 && r->subject.size() <= kMaxSubject &&
                    !r->text.empty() && r->text.size() <= kMaxReview &&
                    printableText(r->subject, false) && printableText(r->text, true);
    if (!ok) {
        log(s, "review refused");
        return;
    }
    if (s.reviewStored) {
        dropReport(s, "review");
        return;
    }
    s.reviewStored = true;
    std::string text = r->text;
    std::erase(text, '\r');
    storeWrite(s, [user = s.userId, id = t->id, artist = t->artistId, rating = r->rating,
                   subject = r->subject, text](Store& st) {
        return st.addReview(user, id, artist, rating, subject, text);
    });
    send(s,
         serverText(TextKind::OneTime, "Thanks for your review of " + wireText(t->artist) + "!"));
    log(s, "reviewed artist " + std::to_string(t->artistId) + " " + std::to_string(r->rating));
}

void Service::onMyStation(Session& s, std::span<const uint8_t> payload)
{
    std::optional<MyStationRequest> m = parseMyStation(payload);
    if (!m)
        return;
    if (m->tracks.empty()) {
        storeWrite(s, [user = s.userId](Store& st) { return st.withdraw(user); });
        log(s, "MyStation withdrawn");
        return;
    }
    const bool ok = !m->name.empty() && m->name.size() <= kMaxPublicName &&
                    allowedFormText(m->name) && m->name.find('\n') == std::string::npos &&
                    m->genre.size() <= kMaxGenre && printableText(m->genre, false) &&
                    m->comments.size() <= kMaxComments && printableText(m->comments, true);
    if (!ok) {
        send(s, serverText(TextKind::OneTime, "That MyStation name or comment can't be used."));
        log(s, "MyStation publication refused");
        return;
    }
    for (const LibraryStation& st : m_library->stations) {
        if (lower(wireText(st.name)) == lower(m->name)) {
            send(s, stationTaken(kServiceOwner));
            log(s, "MyStation name '" + m->name + "' is a service station");
            return;
        }
    }
    std::vector<std::pair<int32_t, int>> tracks;
    for (const MyStationTrack& t : m->tracks)
        if (m_library->track(t.trackId))
            tracks.emplace_back(t.trackId, std::clamp<int>(t.weight, 0, 15));
    struct Outcome
    {
        Fetched<Publication> before;
        Fetched<int32_t> id;
    };
    storeRead<Outcome>(
        s,
        [user = s.userId, name = m->name, genre = m->genre, comments = m->comments,
         tracks](Store& st) -> Fetched<Outcome> {
            Outcome o;
            o.before = st.publicationByName(name);
            if (o.before.failed())
                return Fetched<Outcome>::failure();
            o.id = st.publish(user, name, genre, comments, tracks);
            if (o.id.failed())
                return Fetched<Outcome>::failure();
            return o;
        },
        [this, name = m->name, count = tracks.size()](Session& s, Fetched<Outcome>& answer) {
            if (answer.failed()) {
                send(s, serverText(TextKind::OneTime, kStoreUnavailableText));
                log(s, "MyStation not published: the store cannot answer");
                return;
            }
            Outcome& o = *answer;
            if (!o.id) {
                send(s, stationTaken(o.before ? wireText(o.before->ownerName)
                                              : std::string(kServiceOwner)));
                log(s, "MyStation name '" + name + "' is taken");
                return;
            }
            if (!o.before)
                send(s,
                     serverText(TextKind::OneTime, "MyStation is on the air as '" + name + "'."));
            log(s,
                "MyStation published as '" + name + "' with " + std::to_string(count) + " tracks");
        });
}

// ---- Sessions in the shared store ----

void Service::setSessionStore(SessionStore* sessions, Worker* worker)
{
    m_sessionStore = sessions;
    m_sessionWorker = sessions ? worker : nullptr;
}

SessionRecord Service::record(const Session& s) const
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
    return r;
}

void Service::saveChanged()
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

void Service::saved(SaveBatch& batch)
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

bool Service::mayReload(const Session& s, int64_t now) const
{
    return s.version > 0 && !s.changed && s.outbox.empty() && s.reports.empty() &&
           s.reportRows.empty() && !s.storeWaiting && !s.jobRunning && s.held.empty() &&
           now - s.lastReloadMs >= kReloadEveryMs;
}

void Service::resume(const Address& from, std::span<const uint8_t> datagram)
{
    const int64_t now = m_clock.monotonicMs();
    Lookup& l = m_lookups[from];
    if (l.out) {
        if (l.held.size() < kMaxHeldPerLookup)
            l.held.emplace_back(datagram.begin(), datagram.end());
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
    l.held.emplace_back(datagram.begin(), datagram.end());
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

void Service::resumed(const Address& from, SessionStore::Loaded& loaded)
{
    auto l = m_lookups.find(from);
    if (l == m_lookups.end())
        return;
    std::vector<std::vector<uint8_t>> held = std::move(l->second.held);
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
    auto owned = std::make_unique<Session>();
    Session& s = *owned;
    s.address = from;
    s.serial = m_nextSerial++;
    s.link = Link::resumed(r->link, now);
    s.heard = true; // it was heard where it began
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
    m_sessions[from] = std::move(owned);
    ++m_sessionsPerAddress[from.ip];
    log(s, "session carried on from the shared store at " + std::to_string(r->link.lastInbound) +
               "/" + std::to_string(r->link.lastOutbound));
    for (const std::vector<uint8_t>& d : held)
        receiveOne(from, d);
}

// ---- Time ----

void Service::tick()
{
    const int64_t now = m_clock.monotonicMs();
    retryStoreReads(now);
    reportLostWrites(now);
    std::vector<std::pair<Address, const char*>> gone;
    for (auto& [address, owned] : m_sessions) {
        Session& s = *owned;
        // Repeats wait while new messages wait for their save: the player hears
        // nothing of this session that another instance could not repeat.
        Link::Due due = s.outbox.empty() ? s.link.due(now) : Link::Due{};
        if (due.lost && !s.heard) {
            gone.emplace_back(address, "lost (the login's address never answered)");
            continue;
        }
        if (due.lost && now - s.lastHeardMs > int64_t{m_config.lostSilenceSeconds} * 1000) {
            gone.emplace_back(address, "lost (five sends unanswered, nothing heard)");
            continue;
        }
        for (const auto& d : due.datagrams)
            m_transport.sendTo(address, d);
        if (now - s.lastHeardMs > int64_t{m_config.sessionTimeoutSeconds} * 1000) {
            gone.emplace_back(address, "expired (nothing heard)");
            continue;
        }
        if (s.link.pendingCount() > m_config.maxPendingPerSession) {
            gone.emplace_back(address, "too many unanswered messages");
            continue;
        }
        if (s.state == Session::State::Listening && m_config.echoSeconds > 0 &&
            now - s.lastEchoMs >= int64_t{m_config.echoSeconds} * 1000) {
            s.lastEchoMs = now;
            send(s, echoRequest(static_cast<int32_t>(now), ++s.echoCounter));
        }
    }
    for (const auto& [address, why] : gone)
        drop(address, why);

    // Held-back password checks whose wait is over start now: those of accounts
    // with the fewest wrong passwords from their address first, so that a
    // guesser's queue of attempts does not keep an account's owner waiting, and
    // new accounts last; otherwise in the order they came.
    std::vector<WaitingJob> waiting;
    waiting.swap(m_waitingChecks);
    const auto order = [this](const WaitingJob& j) {
        return j.account == 0 ? INT32_MAX : m_throttle.wrongFor(j.account, j.address.ip);
    };
    std::stable_sort(waiting.begin(), waiting.end(),
                     [&](const WaitingJob& a, const WaitingJob& b) { return order(a) < order(b); });
    for (const WaitingJob& job : waiting) {
        Session* s = stillThere(job.address, job.serial);
        if (!s || !s->waitingCheck)
            continue;
        auto check = std::move(s->waitingCheck);
        s->waitingCheck = nullptr;
        check(*s);
    }
    if (now - m_lastPruneMs > 60000) {
        m_lastPruneMs = now;
        m_throttle.prune(now);
        m_registrations.prune(now);
        std::erase_if(m_wrongPasswordSessions,
                      [this](const auto& e) { return !stillThere(e.first, e.second); });
    }
    if (m_sessionStore) {
        std::erase_if(m_lookups, [now](const auto& l) {
            return !l.second.out && l.second.missingUntilMs <= now;
        });
        if (now - m_lastExpiryMs >= kExpireEveryMs && !m_sessionWorker->busy()) {
            m_lastExpiryMs = now;
            m_sessionWorker->submit(
                [sessions = m_sessionStore, seconds = m_config.sessionTimeoutSeconds] {
                    sessions->expire(seconds);
                },
                [] {});
        }
    }
    saveChanged();
}

void Service::shutdown(Stop how)
{
    if (m_sessionStore && how == Stop::Restart) {
        // The other instances carry the conversations on: nobody needs to know.
        saveChanged();
        if (m_log)
            m_log("service restarts; " + std::to_string(m_sessions.size()) +
                  " sessions left to the other instances");
        return;
    }
    for (auto& [address, s] : m_sessions) {
        if (s->state != Session::State::Listening)
            continue;
        if (how == Stop::Farewell)
            send(*s, forceDisconnect());
        else
            send(*s, serverText(TextKind::Restarting, kRestartingText));
        // The last word needs no saved session behind it: the loop ends now.
        release(*s, s->outbox.size(), 0);
    }
    if (m_log)
        m_log(std::string(how == Stop::Farewell ? "service stops" : "service restarts") + "; " +
              std::to_string(m_sessions.size()) + " sessions told");
}

void Service::setLibrary(std::shared_ptr<const Library> library)
{
    std::shared_ptr<const Library> old = std::move(m_library);
    m_library = std::move(library);
    if (!old)
        return;
    std::set<std::string> removed;
    bool changed = false;
    for (const LibraryStation& st : old->stations) {
        const LibraryStation* now = m_library->station(st.code);
        if (!now)
            removed.insert(st.code);
        else if (now->name != st.name)
            changed = true;
    }
    for (const LibraryStation& st : m_library->stations)
        if (!old->station(st.code))
            changed = true;
    if (removed.empty() && !changed)
        return;
    for (auto& [address, owned] : m_sessions) {
        Session& s = *owned;
        if (s.state != Session::State::Listening)
            continue;
        for (const std::string& code : removed)
            send(s, stationRemoved(code, 0));
        if (changed)
            sendStationList(s);
        if (removed.count(s.stationCode) && !m_library->stations.empty())
            sendServiceStation(s, m_library->stations.front());
    }
    saveChanged();
    if (m_log && !old->stations.empty())
        m_log("library changed: " + std::to_string(m_library->stations.size()) + " stations, " +
              std::to_string(removed.size()) + " removed");
}

} // namespace velkari::server
