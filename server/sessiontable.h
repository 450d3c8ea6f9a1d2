#pragma once
// The sessions of one service instance and what every message family shares:
// sending through a session's link (held until the player is heard from, or
// until the session is saved), the store reached off the loop, and sessions kept
// in the shared store. Runs on the datagram loop's thread.

#include "library.h"
#include "ports.h"
#include "serviceconfig.h"
#include "session.h"
#include "sessionstore.h"
#include "store.h"

#include <atomic>
#include <climits>
#include <memory>
#include <unordered_map>

namespace velkari::server {

class ChannelTable;

class ReportWriter;

// What a player is told when the store cannot answer it just now.
extern const char* const kStoreUnavailableText;

class SessionTable
{
public:
    using Sessions = std::unordered_map<Address, std::unique_ptr<Session>, AddressHash>;
    // What the table cannot do itself: handle a frame (one that waited for a
    // store read), and take a datagram in again (one that waited for a session
    // read from the shared store).
    using FrameHandler = std::function<void(Session&, const Frame&)>;
    using DatagramHandler = std::function<void(const Address&, std::span<const uint8_t>)>;

    SessionTable(const ServiceConfig& config, Store& store, const Clock& clock,
                 Transport& transport, LogSink log);
    void setHandlers(FrameHandler handle, DatagramHandler receive);

    const ServiceConfig& config() const { return m_config; }
    Store& store() { return m_store; }
    const Clock& clock() const { return m_clock; }
    Transport& transport() { return m_transport; }
    const Library& library() const { return *m_library; }
    std::shared_ptr<const Library> sharedLibrary() const { return m_library; }
    void setLibrary(std::shared_ptr<const Library> library) { m_library = std::move(library); }

    // ---- The table ----
    Sessions& sessions() { return m_sessions; }
    std::size_t count() const { return m_sessions.size(); }
    std::size_t countAt(uint32_t ip) const;
    Session* find(const Address& a);
    // A new session at the address, numbered apart from every earlier one there.
    Session& add(const Address& a);
    // Finds the session a finished job belongs to: null when it has gone or been
    // replaced by a new conversation meanwhile.
    Session* stillThere(const Address& a, uint64_t serial);
    void drop(const Address& a, const char* why);
    // Forgets a session without ending it: its stored copy lives on.
    void discard(const Address& a);

    // ---- Logging ----
    void setPeerLog(PeerLogSink log) { m_peerLog = std::move(log); }
    void setProblemLog(LogSink log) { m_problemLog = std::move(log); }
    void log(const Session& s, const std::string& text);
    void log(const Address& from, const std::string& text);
    // The service's own lines, not about one player.
    void serviceLog(const std::string& text);

    // ---- Sending ----
    void send(Session& s, const Outgoing& message);
    // A new player answered: what waited for that goes out.
    void heardFrom(Session& s);
    // A datagram of the conversation: sent at once, or once the session is saved.
    void deliver(Session& s, std::vector<uint8_t> datagram);
    void changed(Session& s);
    // Sends what the session's saved state covers; the rest waits for the next save.
    void release(Session& s, std::size_t count, int32_t inbound);

    // ---- The store ----
    // The store is reached on a worker of its own, one call after another, so
    // that the loop never waits on it: reads answer through continuations on the
    // loop, writes are queued in order. Without one (tests), the store is called
    // at once.
    void setStoreWorker(Worker* worker) { m_storeWorker = worker; }
    void setReportWriter(ReportWriter* reports) { m_reports = reports; }
    // A write that answers false is counted as lost.
    void storeWrite(Session& s, std::function<bool(Store&)> write);
    void report(Session& s, Report r);
    // Reports beyond what a player sends, dropped unstored; logged now and then.
    void dropReport(Session& s, const char* what);
    // A read the store cannot answer is asked again for a while (from firstTryMs
    // on) before `then` sees the failure; kNoPatience answers the failure at once.
    static constexpr int64_t kNoPatience = INT64_MIN / 2;
    template <class T>
    void storeRead(Session& s, std::function<Fetched<T>(Store&)> read,
                   std::function<void(Session&, Fetched<T>&)> then, int64_t firstTryMs = -1);
    void retryStoreReads(int64_t now);
    void reportLostWrites(int64_t now);
    uint64_t writesLost() const { return m_writesLost.load(std::memory_order_relaxed); }

    // ---- Sessions in the shared store ----
    void setSessionStore(SessionStore* sessions, Worker* worker);
    bool shared() const { return m_sessionStore != nullptr; }
    // The player said goodbye: its stored copy goes with the next save.
    void removeStored(const Session& s);
    void saveChanged();
    // A datagram from an address with no session here: its session is looked up
    // in the store and the datagrams wait for the answer.
    // opened: the datagram came through the address's sealed channel.
    void resume(const Address& from, std::span<const uint8_t> datagram, bool opened = false);
    // The sealed channels in front of the conversation (channeltable.h): their
    // keys are saved with each session and taken back with it.
    void setChannels(ChannelTable* channels) { m_channels = channels; }
    // Whether a session may be read again from the store: another instance may
    // have carried it on meanwhile, and nothing of this copy is left unsaved.
    bool mayReload(const Session& s, int64_t now) const;
    // Forgets finished look-ups and lets stored sessions expire now and then.
    void tidyStored(int64_t now);

private:
    struct SaveBatch;
    struct Lookup
    {
        struct Datagram
        {
            std::vector<uint8_t> bytes;
            bool opened = false; // came through the address's channel, opened
        };
        std::vector<Datagram> held; // datagrams waiting for the answer
        bool out = false;
        int64_t missingUntilMs = 0; // the store had none: not asked again until then
    };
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
    void saved(SaveBatch& batch);
    void resumed(const Address& from, SessionStore::Loaded& loaded);
    SessionRecord record(const Session& s) const;

    const ServiceConfig& m_config;
    Store& m_store;
    const Clock& m_clock;
    Transport& m_transport;
    FrameHandler m_handle;
    DatagramHandler m_receive;
    LogSink m_log;
    LogSink m_problemLog;
    PeerLogSink m_peerLog;
    std::shared_ptr<const Library> m_library;
    Sessions m_sessions;
    std::unordered_map<uint32_t, std::size_t> m_sessionsPerAddress;
    uint64_t m_nextSerial = 1;

    Worker* m_storeWorker = nullptr;
    ReportWriter* m_reports = nullptr;
    std::vector<StoreRetry> m_storeRetries;
    std::atomic<uint64_t> m_writesLost{0};
    uint64_t m_lostReported = 0;
    int64_t m_lostReportedMs = 0;
    std::size_t m_droppedReports = 0;

    SessionStore* m_sessionStore = nullptr;
    Worker* m_sessionWorker = nullptr;
    ChannelTable* m_channels = nullptr;
    std::vector<std::pair<Address, uint64_t>> m_changed; // sessions with unsaved changes
    std::vector<uint64_t> m_removals;                    // keys of sessions that said goodbye
    bool m_saving = false;
    bool m_sessionsFailing = false; // the last save failed; answers go out unsaved
    int64_t m_retrySaveMs = 0;
    std::size_t m_failedSaves = 0;
    std::unordered_map<Address, Lookup, AddressHash> m_lookups;
    std::size_t m_lookupsOut = 0;
    int64_t m_lastExpiryMs = 0;
};

// How long a player's request waits for a store that cannot answer (a database
// restarting), asked again every kStoreRetryMs, before the player is told.
inline constexpr int64_t kStorePatienceMs = 15000;
inline constexpr int64_t kStoreRetryMs = 1000;

template <class T>
void SessionTable::storeRead(Session& s, std::function<Fetched<T>(Store&)> read,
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
    // A read that throws leaves the failure, asked again like any other; the
    // worker tells the log.
    auto value = std::make_shared<Fetched<T>>(Fetched<T>::failure());
    const Address from = s.address;
    const uint64_t serial = s.serial;
    m_storeWorker->submit([&store = m_store, value, read] { *value = read(store); },
                          [this, from, serial, value, answered] {
                              if (Session* again = stillThere(from, serial))
                                  answered(*again, *value);
                          });
}

} // namespace velkari::server
