#pragma once
// The service's side of the conversation: one session per player address, each
// with its own reliability link, account state, station and schedule. Runs on one
// thread (the datagram loop): receive() for every datagram, tick() a few times a
// second for retransmission, echo requests and expiry, setLibrary() after a rescan.

#include "library.h"
#include "link.h"
#include "media.h"
#include "passwords.h"
#include "platform/clock.h"
#include "ports.h"
#include "sessionstore.h"
#include "store.h"
#include "throttle.h"
#include "wire.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

namespace velkari::server {

struct ServiceConfig
{
    std::string mediaHost = "127.0.0.1:3168"; // host:port of the web server
    // Empty: the web server serves the media too. Else an http:// address ending in
    // "/" under which a static server has the library folder.
    std::string mediaBase;
    int latestVersion = kClientVersion; // older players are told to update
    int minVersion = 0;                 // older players are outdated
    int bannerSeconds = 30;
    int paneEvery = 4; // every n-th event is a pane event or a recall; 0 never
    int echoSeconds = 120;
    int sessionTimeoutSeconds = 100;
    // Five unanswered sends end a session only when the player has also been
    // silent this long: longer than its own keep-alive period and give-up, so on
    // a lossy link the player, not the server, decides the session is lost.
    int lostSilenceSeconds = 45;
    std::size_t maxSessions = 5000;
    std::size_t maxSessionsPerAddress = 50; // players behind one router share an address
    std::size_t maxPendingPerSession = 256;
    HashCost hashCost = HashCost::Interactive;

    bool https = false; // the web server speaks HTTPS
    std::string webBase() const { return (https ? "https://" : "http://") + mediaHost + "/"; }
    MediaAddresses media() const { return MediaAddresses(webBase(), mediaBase); }
};

class ReportWriter;

class Service
{
public:
    Service(ServiceConfig config, Store& store, const Clock& clock, Transport& transport,
            Worker& worker, LogSink log);
    ~Service();

    // Lines about what one player did go here instead of to the log, when set.
    void setPeerLog(PeerLogSink log) { m_peerLog = std::move(log); }
    // Problems an operator must see even when events are not logged (--quiet):
    // reports the store did not take, counted per interval.
    void setProblemLog(LogSink log) { m_problemLog = std::move(log); }
    void setLibrary(std::shared_ptr<const Library> library);
    // The store is reached on a worker of its own, one call after another, so
    // that the loop never waits on it: reads answer through continuations on the
    // loop, writes are queued in order. Without one (tests), the store is called
    // at once.
    void setStoreWorker(Worker* worker) { m_storeWorker = worker; }
    // Reports (plays, usage, visits, clicks) go here in batches instead of one
    // write each, when set.
    void setReportWriter(ReportWriter* reports) { m_reports = reports; }
    // Sessions kept in the shared store (sessionstore.h), written on a worker of
    // their own in batches. What a datagram changed goes out (its acknowledgement,
    // the answers) only once it is written, so whatever a player has been told,
    // another instance can carry on; a datagram for a session this instance does
    // not hold is looked up there. Without one, sessions live in this instance only.
    void setSessionStore(SessionStore* sessions, Worker* worker);
    std::shared_ptr<const Library> library() const { return m_library; }

    void receive(const Address& from, std::span<const uint8_t> datagram);
    // With sessions in the shared store, each receive() saves what it changed at
    // once; a loop that takes datagrams in bursts may instead save once a burst,
    // fewer and larger writes, by calling this after each.
    void setSavesPerBurst(bool on) { m_savesPerBurst = on; }
    void saveSessions() { saveChanged(); }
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

    std::size_t sessionCount() const { return m_sessions.size(); }
    // Reports (plays, ratings, usage, visits, reviews) the store did not take.
    uint64_t writesLost() const { return m_writesLost.load(std::memory_order_relaxed); }

private:
    struct Session;
    struct HeldFrame;
    struct SaveBatch;
    struct Lookup
    {
        std::vector<std::vector<uint8_t>> held; // datagrams waiting for the answer
        bool out = false;
        int64_t missingUntilMs = 0; // the store had none: not asked again until then
    };

    // Store access that may leave the loop; see setStoreWorker. A write that
    // answers false is counted as lost. A read the store cannot answer is asked
    // again for a while (from firstTryMs on) before `then` sees the failure.
    void storeWrite(Session& s, std::function<bool(Store&)> write);
    void report(Session& s, Report r);
    template <class T>
    void storeRead(Session& s, std::function<Fetched<T>(Store&)> read,
                   std::function<void(Session&, Fetched<T>&)> then, int64_t firstTryMs = -1);
    void retryStoreReads(int64_t now);
    void reportLostWrites(int64_t now);
    // Tells the player the service cannot serve it now, as a restart does: it
    // logs in again by itself, its account as it is.
    void storeCannotAnswer(Session& s, const char* what);
    void acknowledgeLogin(Session& s);
    // The frames that arrived while a read was out, in order, until another read
    // goes out or none are left.
    void handleHeld(const Address& from, uint64_t serial);

    void handle(Session& s, const Frame& f);
    void onLogin(const Address& from, const Frame& f);
    void onRegister(Session& s, std::span<const uint8_t> payload);
    void onExistingAccount(Session& s, std::span<const uint8_t> payload);
    void onTune(Session& s, std::span<const uint8_t> payload);
    void onOpenUserStation(Session& s, std::span<const uint8_t> payload);
    void onReady(Session& s);
    void onTrackChosen(Session& s, int16_t trackId);
    void onPaneStarted(Session& s, bool recall, int16_t eventId);
    void onRate(Session& s, std::span<const uint8_t> payload);
    void onReview(Session& s, std::span<const uint8_t> payload);
    void onMyStation(Session& s, std::span<const uint8_t> payload);
    void onTrackPlayed(Session& s, std::span<const uint8_t> payload);
    void onUsage(Session& s, std::span<const uint8_t> payload);
    void onBannerRequest(Session& s);

    // Checks the password off the loop, or later when the account or the address
    // has had too many wrong ones; then runs on the loop if the session is still there.
    using Checked = std::function<void(Session& s, const UserRecord& user, bool right)>;
    void verifyPassword(Session& s, const UserRecord& user, const std::string& password,
                        Checked then);
    void welcomed(Session& s, int32_t userId, const std::string& name);
    void accountReady(Session& s, bool created, int32_t userId, const std::string& name);
    // A new name: the password is hashed off the loop, then the account is stored.
    void createAccount(Session& s, const RegisterRequest& r);
    void refuse(Session& s, RegistrationReason reason);
    void sendStations(Session& s);
    void sendStationList(Session& s);
    // `missing` runs instead when no such station exists.
    void sendStation(Session& s, const std::string& code, int32_t userStationId,
                     std::function<void(Session&)> missing);
    void sendServiceStation(Session& s, const LibraryStation& st);
    void sendUserStation(Session& s, const Publication& p);
    void send(Session& s, const Outgoing& message);
    // A new player answered: what waited for that goes out.
    void heardFrom(Session& s);
    // Ends one of the address's guesses to let a new login in; false when none.
    bool makeRoomAt(uint32_t ip);
    // A datagram of the conversation: sent at once, or once the session is saved.
    void deliver(Session& s, std::vector<uint8_t> datagram);
    void changed(Session& s);
    // Sends what the session's saved state covers; the rest waits for the next save.
    void release(Session& s, std::size_t count, int32_t inbound);

    // ---- Sessions in the shared store ----
    void saveChanged();
    void saved(SaveBatch& batch);
    // A datagram from an address with no session here: its session is looked up
    // in the store and the datagrams wait for the answer.
    void resume(const Address& from, std::span<const uint8_t> datagram);
    void resumed(const Address& from, SessionStore::Loaded& loaded);
    // Whether a session may be read again from the store: another instance may
    // have carried it on meanwhile, and nothing of this copy is left unsaved.
    bool mayReload(const Session& s, int64_t now) const;
    SessionRecord record(const Session& s) const;
    void drop(const Address& a, const char* why);
    // Forgets a session without ending it: its stored copy lives on.
    void discard(const Address& a);
    void receiveOne(const Address& from, std::span<const uint8_t> datagram);
    // Finds the session a finished job belongs to: null when it has gone or been
    // replaced by a new conversation meanwhile.
    Session* stillThere(const Address& a, uint64_t serial);
    void log(const Session& s, const std::string& text);
    void log(const Address& from, const std::string& text);

    ServiceConfig m_config;
    Store& m_store;
    const Clock& m_clock;
    Transport& m_transport;
    Worker& m_worker;
    Worker* m_storeWorker = nullptr;
    ReportWriter* m_reports = nullptr;
    struct StoreRetry
    {
        int64_t dueMs;
        Address address;
        uint64_t serial;
        std::function<void(Session&)> again;
    };
    std::vector<StoreRetry> m_storeRetries;
    std::atomic<uint64_t> m_writesLost{0};
    uint64_t m_lostReported = 0;
    int64_t m_lostReportedMs = 0;
    LogSink m_log;
    LogSink m_problemLog;
    PeerLogSink m_peerLog;
    std::shared_ptr<const Library> m_library;
    std::unordered_map<Address, std::unique_ptr<Session>, AddressHash> m_sessions;
    std::unordered_map<uint32_t, std::size_t> m_sessionsPerAddress;
    LoginThrottle m_throttle;
    RegistrationThrottle m_registrations;
    int m_accountsHashing = 0; // new accounts' passwords being hashed
    // Sessions with a password check or a new account held back.
    struct WaitingJob
    {
        Address address;
        uint64_t serial = 0;
        int32_t account = 0; // whose password is checked; 0 for a new account
    };
    std::vector<WaitingJob> m_waitingChecks;
    // Sessions refused for a wrong password, oldest first (some long gone).
    std::deque<std::pair<Address, uint64_t>> m_wrongPasswordSessions;
    // Reports beyond what a player sends, dropped unstored; logged now and then.
    std::size_t m_droppedReports = 0;
    void dropReport(Session& s, const char* what);
    int64_t m_lastPruneMs = 0;
    uint64_t m_nextSerial = 1;

    SessionStore* m_sessionStore = nullptr;
    Worker* m_sessionWorker = nullptr;
    std::vector<std::pair<Address, uint64_t>> m_changed; // sessions with unsaved changes
    std::vector<uint64_t> m_removals;                    // keys of sessions that said goodbye
    bool m_saving = false;
    bool m_savesPerBurst = false;
    bool m_sessionsFailing = false; // the last save failed; answers go out unsaved
    int64_t m_retrySaveMs = 0;
    std::size_t m_failedSaves = 0;
    std::unordered_map<Address, Lookup, AddressHash> m_lookups;
    std::size_t m_lookupsOut = 0;
    int64_t m_lastExpiryMs = 0;
};

// The character set the player's forms allow in texts sent to the service.
bool allowedFormText(std::string_view text);

} // namespace velkari::server
