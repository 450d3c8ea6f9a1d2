#pragma once
// The sending core: what the service says to a player goes out through the
// session's link, held back until a new player is heard from, and, with sessions
// kept in the shared store, until what the datagram changed is saved, so that
// whatever a player has been told another instance can carry on. A datagram for
// a session this instance does not hold is looked up there.

#include "sessionstore.h"
#include "sessiontable.h"
#include "store.h"

#include <atomic>
#include <functional>
#include <span>

namespace velkari::server {

class ChannelTable;
class ReportWriter;

class Conversations
{
public:
    // Takes a datagram in again: one that waited for its session to be read.
    using DatagramHandler = std::function<void(const Address&, std::span<const uint8_t>)>;

    Conversations(SessionTable& table, Store& store, Transport& transport);
    void setDatagramHandler(DatagramHandler receive) { m_receive = std::move(receive); }
    Transport& transport() { return m_transport; }

    void send(Session& s, const Outgoing& message);
    // A new player answered: what waited for that goes out.
    void heardFrom(Session& s);
    // A datagram of the conversation: sent at once, or once the session is saved.
    void deliver(Session& s, std::vector<uint8_t> datagram);
    void changed(Session& s);
    // Sends what the session's saved state covers; the rest waits for the next save.
    void release(Session& s, std::size_t count, int32_t inbound);
    // Ends a session; its last acknowledgements still go out.
    void drop(const Address& a, const char* why);

    // Reports go here in batches instead of one write each, when set.
    void setReportWriter(ReportWriter* reports) { m_reports = reports; }
    ReportWriter* reportWriter() const { return m_reports; }
    // Reports the store did not take, from any thread.
    std::atomic<uint64_t>& lostWrites() { return m_writesLost; }
    uint64_t writesLost() const { return m_writesLost.load(std::memory_order_relaxed); }

    // ---- Sessions in the shared store ----
    // Written on a worker of their own, in batches.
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
    void saved(SaveBatch& batch);
    void resumed(const Address& from, SessionStore::Loaded& loaded);
    SessionRecord record(const Session& s) const;

    SessionTable& m_table;
    Store& m_store;
    Transport& m_transport;
    DatagramHandler m_receive;
    ReportWriter* m_reports = nullptr;
    std::atomic<uint64_t> m_writesLost{0};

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

} // namespace velkari::server
