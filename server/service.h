#pragma once
// The service's side of the conversation: one session per player address, each
// with its own reliability link, account state, station and schedule. Runs on one
// thread (the datagram loop): receive() for every datagram, tick() a few times a
// second for retransmission, echo requests and expiry, setLibrary() after a rescan.
// Each client message goes to the family that handles it (accounthandler.h and
// the others); what they share is the session table, the sending core
// (conversations.h) and the store reached off the loop (storeaccess.h).

#include "accounthandler.h"
#include "bannerhandler.h"
#include "connectionhandler.h"
#include "conversations.h"
#include "messagetable.h"
#include "serviceconfig.h"
#include "sessiontable.h"
#include "stationhandler.h"
#include "storeaccess.h"
#include "trackhandler.h"

#include <memory>

namespace velkari::server {

class ChannelTable;
class ReportWriter;

class Service
{
public:
    Service(ServiceConfig config, Store& store, const Clock& clock, Transport& transport,
            Worker& worker, LogSink log);
    ~Service();

    // Lines about what one player did go here instead of to the log, when set.
    void setPeerLog(PeerLogSink log) { m_table.setPeerLog(std::move(log)); }
    // Problems an operator must see even when events are not logged (--quiet):
    // reports the store did not take, counted per interval.
    void setProblemLog(LogSink log) { m_table.setProblemLog(std::move(log)); }
    void setLibrary(std::shared_ptr<const Library> library);
    // The store is reached on a worker of its own, one call after another, so
    // that the loop never waits on it. Without one (tests), the store is called
    // at once.
    void setStoreWorker(Worker* worker) { m_store.setWorker(worker); }
    // Reports (plays, usage, visits, clicks) go here in batches instead of one
    // write each, when set.
    void setReportWriter(ReportWriter* reports) { m_out.setReportWriter(reports); }
    // Sessions kept in the shared store (sessionstore.h), written on a worker of
    // their own in batches. What a datagram changed goes out (its acknowledgement,
    // the answers) only once it is written, so whatever a player has been told,
    // another instance can carry on; a datagram for a session this instance does
    // not hold is looked up there. Without one, sessions live in this instance only.
    void setSessionStore(SessionStore* sessions, Worker* worker)
    {
        m_out.setSessionStore(sessions, worker);
    }
    std::shared_ptr<const Library> library() const { return m_table.sharedLibrary(); }
    // The sealed channels in front of the conversation (channeltable.h); the
    // transport handed in seals through the same table. Without one, every
    // datagram is the plain wire.
    void setChannels(ChannelTable* channels);

    void receive(const Address& from, std::span<const uint8_t> datagram);
    // With sessions in the shared store, each receive() saves what it changed at
    // once; a loop that takes datagrams in bursts may instead save once a burst,
    // fewer and larger writes, by calling this after each.
    void setSavesPerBurst(bool on) { m_savesPerBurst = on; }
    void saveSessions() { m_out.saveChanged(); }
    void tick();
    // How the service stops: for good (the players are sent away, as the
    // Disconnect command would), or for a restart (the players are told and log
    // in again by themselves).
    enum class Stop
    {
        Farewell,
        Restart,
    };
    // Tells every listening player the service is going away.
    void shutdown(Stop how);

    std::size_t sessionCount() const { return m_table.count(); }
    // A session of the address is held here.
    bool holds(const Address& a) { return m_table.find(a) != nullptr; }
    // Reports (plays, ratings, usage, visits, reviews) the store did not take.
    uint64_t writesLost() const { return m_out.writesLost(); }
    // Datagrams whose handling failed, each dropped alone.
    uint64_t datagramsDropped() const { return m_datagramsDropped; }

private:
    void receiveOne(const Address& from, std::span<const uint8_t> datagram);
    // A datagram as it came: through the address's channel when it has one.
    void receiveSealed(const Address& from, std::span<const uint8_t> datagram);
    void handle(Session& s, const Frame& f);
    void dropDatagram(const Address& from, const char* what);

    ServiceConfig m_config;
    SessionTable m_table;
    Conversations m_out;
    StoreAccess m_store;
    StationHandler m_stations;
    AccountHandler m_accounts;
    ConnectionHandler m_connection;
    BannerHandler m_banners;
    TrackHandler m_tracks;
    MessageTable m_routes;
    bool m_savesPerBurst = false;
    uint64_t m_datagramsDropped = 0;
    ChannelTable* m_channels = nullptr;
    // Set while a datagram its channel opened is handled.
    bool m_opened = false;
};

} // namespace velkari::server
