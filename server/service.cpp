#include "service.h"

#include "channeltable.h"

#include <exception>

namespace velkari::server {

namespace {

constexpr const char* kRestartingText =
    "Velkari is restarting. Your player will reconnect by itself in a moment.";
// Frames acknowledged while a store read is out, handled when it answers.
constexpr std::size_t kMaxHeldFrames = 64;

} // namespace

std::string Address::text() const
{
    // ip is in host byte order, so its top byte is the first number of the dotted form.
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
           std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255) + ":" +
           std::to_string(port);
}

Service::Service(ServiceConfig config, Store& store, const Clock& clock, Transport& transport,
                 Worker& worker, LogSink log)
    : m_config(std::move(config)), m_table(m_config, clock, std::move(log)),
      m_out(m_table, store, transport), m_store(m_table, m_out, store),
      m_stations(m_table, m_out, m_store), m_accounts(m_table, m_out, m_store, worker, m_stations),
      m_connection(m_table, m_out), m_banners(m_table, m_out, m_store),
      m_tracks(m_table, m_out, m_store, m_banners)
{
    m_accounts.route(m_routes);
    m_connection.route(m_routes);
    m_stations.route(m_routes);
    m_tracks.route(m_routes);
    m_banners.route(m_routes);
    m_store.setFrameHandler([this](Session& s, const Frame& f) { handle(s, f); });
    m_out.setDatagramHandler([this](const Address& from, std::span<const uint8_t> datagram) {
        // Held while the store was asked: a record still to open, or a datagram
        // as it was taken.
        if (ChannelDatagramKind(datagram) == ChannelDatagram::Record)
            receiveSealed(from, datagram);
        else
            receiveOne(from, datagram);
    });
}

// Defined here, where Session is a complete type, because the map of sessions has to destroy them.
Service::~Service() = default;

// ---- Receiving ----

void Service::setChannels(ChannelTable* channels)
{
    m_channels = channels;
    m_out.setChannels(channels);
}

void Service::receive(const Address& from, std::span<const uint8_t> datagram)
{
    // The loop's one error boundary (the workers' jobs have theirs): whatever a
    // datagram's handling throws costs that datagram only, not the rest of its
    // burst or the next tick.
    try {
        receiveSealed(from, datagram);
    } catch (const std::exception& e) {
        dropDatagram(from, e.what());
    } catch (...) {
        dropDatagram(from, "unknown error");
    }
    m_opened = false;
    if (!m_savesPerBurst)
        m_out.saveChanged();
}

void Service::dropDatagram(const Address& from, const char* what)
{
    ++m_datagramsDropped;
    m_table.log(from, std::string("a datagram could not be handled (") + what + "); dropped (" +
                          std::to_string(m_datagramsDropped) + " so far)");
}

void Service::receiveSealed(const Address& from, std::span<const uint8_t> datagram)
{
    if (!m_channels) {
        receiveOne(from, datagram);
        return;
    }
    std::vector<uint8_t> plain;
    const uint64_t refusedBefore = m_channels->counts().refused;
    const ChannelTable::Verdict verdict = m_channels->open(from, datagram, plain);
    // A player given a wrong key hears only "does not match"; the operator
    // should see it knock too (the peer log keeps a flood of them short).
    if (m_channels->counts().refused != refusedBefore)
        m_table.log(from, "refused a sealed hello made for another service key");
    switch (verdict) {
    case ChannelTable::Verdict::Plain:
        receiveOne(from, datagram);
        return;
    case ChannelTable::Verdict::Opened:
        m_opened = true;
        receiveOne(from, plain);
        m_opened = false;
        return;
    case ChannelTable::Verdict::NoChannel:
        // Its channel may be in the store, with the session another instance served.
        if (m_out.shared() && !m_table.find(from))
            m_out.resume(from, datagram);
        return;
    case ChannelTable::Verdict::Answered:
    case ChannelTable::Verdict::Dropped:
        return;
    }
}

void Service::receiveOne(const Address& from, std::span<const uint8_t> datagram)
{
    std::optional<Frame> frame = parseFrame(datagram);
    if (!frame)
        return;
    if (frame->type == static_cast<int8_t>(ClientType::Login) && frame->seq == 1) {
        m_accounts.onLogin(from, *frame);
        return;
    }
    Session* found = m_table.find(from);
    if (!found) {
        // Another instance may have served it until now.
        if (m_out.shared())
            m_out.resume(from, datagram, m_opened);
        return; // no conversation: the player finds out and logs in again
    }
    Session& s = *found;
    s.lastHeardMs = m_table.clock().monotonicMs();
    const bool accountRequest = frame->type == static_cast<int8_t>(ClientType::Register) ||
                                frame->type == static_cast<int8_t>(ClientType::ExistingAccount);
    // Left unacknowledged while hashing is saturated or this session's check runs,
    // so the player repeats it.
    const bool next = frame->seq == s.link.lastInboundSeq() + 1;
    if (accountRequest && m_accounts.holdsBack(s) && next)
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
            m_out.heardFrom(s);
        return;
    case Link::Verdict::Early:
        // Numbers this copy has not seen: the player may have gone on at another
        // instance meanwhile and come back.
        if (m_out.shared() && m_out.mayReload(s, s.lastHeardMs)) {
            m_table.log(s, "read again from the shared store");
            m_table.discard(from);
            m_out.resume(from, datagram, m_opened);
        }
        return;
    case Link::Verdict::Duplicate:
        // One whose handling is not saved yet is acknowledged with the save.
        if (!m_out.shared() || frame->seq <= s.durableInbound)
            m_out.transport().sendTo(from, ackDatagram(frame->seq));
        return;
    case Link::Verdict::Handle:
        m_out.deliver(s, ackDatagram(frame->seq));
        m_out.heardFrom(s);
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
    const MessageTable::Route* route = m_routes.find(f.type);
    if ((!route || route->needs == MessageTable::Needs::Account) &&
        s.state != Session::State::Listening) {
        m_table.log(s, "request " + std::to_string(f.type) + " before an account; ignored");
        return;
    }
    if (!route) {
        m_table.log(s, "unknown request type " + std::to_string(f.type));
        return;
    }
    s.request = f.seq;
    route->handle(s, f.payload);
}

// ---- Time ----

void Service::tick()
{
    const int64_t now = m_table.clock().monotonicMs();
    m_store.retryStoreReads(now);
    m_store.reportLostWrites(now);
    std::vector<std::pair<Address, const char*>> gone;
    for (auto& [address, owned] : m_table.sessions()) {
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
            m_out.transport().sendTo(address, d);
        if (now - s.lastHeardMs > int64_t{m_config.sessionTimeoutSeconds} * 1000) {
            gone.emplace_back(address, "expired (nothing heard)");
            continue;
        }
        if (s.link.pendingCount() > m_config.maxPendingPerSession) {
            gone.emplace_back(address, "too many unanswered messages");
            continue;
        }
        m_connection.tick(s, now);
    }
    for (const auto& [address, why] : gone)
        m_out.drop(address, why);

    m_accounts.tick(now);
    m_out.tidyStored(now);
    m_out.saveChanged();
}

void Service::shutdown(Stop how)
{
    if (m_out.shared() && how == Stop::Restart) {
        // The other instances carry the conversations on: nobody needs to know.
        m_out.saveChanged();
        m_table.serviceLog("service restarts; " + std::to_string(m_table.count()) +
                           " sessions left to the other instances");
        return;
    }
    for (auto& [address, s] : m_table.sessions()) {
        if (s->state != Session::State::Listening)
            continue;
        if (how == Stop::Farewell)
            m_out.send(*s, forceDisconnect());
        else
            m_out.send(*s, serverText(TextKind::Restarting, kRestartingText));
        // The last word needs no saved session behind it: the loop ends now.
        m_out.release(*s, s->outbox.size(), 0);
    }
    m_table.serviceLog(std::string(how == Stop::Farewell ? "service stops" : "service restarts") +
                       "; " + std::to_string(m_table.count()) + " sessions told");
}

void Service::setLibrary(std::shared_ptr<const Library> library)
{
    std::shared_ptr<const Library> old = m_table.sharedLibrary();
    m_table.setLibrary(std::move(library));
    if (old)
        m_stations.libraryChanged(*old);
}

} // namespace velkari::server
