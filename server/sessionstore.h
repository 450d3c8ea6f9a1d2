#pragma once
// Conversations kept where every service instance reaches them: a table in the
// shared PostgreSQL store, so that the instance that receives a player's next
// datagram carries its session on (the same sequence numbers, station and
// schedule) when the one that served it has gone. One row per player address holds
// the session as bytes and a version drawn from one sequence for the whole table:
// an instance writes only over the version it read, so a stale copy in another
// instance's memory finds out instead of winning. Not thread-safe: one thread uses
// it (the service's session worker), on a connection of its own.

#include "link.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct pg_conn;

namespace velkari::server {

// A session as it is stored: what the conversation needs to go on elsewhere. Work
// in progress on one instance (a password check, a store read) is not in it.
struct SessionRecord
{
    int32_t connectionNumber = 0;
    int32_t clientVersion = 0;
    uint8_t state = 0;
    int32_t userId = 0;
    std::string userName;
    std::string requestedCode;
    int32_t requestedUserStation = 0;
    std::string stationCode;
    int32_t userStationId = 0;
    int32_t outstandingEvents = 0;
    int32_t eventsSent = 0;
    int32_t nextEventId = 1;
    uint32_t bannerCursor = 0;
    uint32_t spotCursor = 0;
    int32_t chosenTrack = 0;
    bool chosenReported = true;
    bool modem = true;
    int32_t echoCounter = 0;
    Link::State link;
    // The sealed channel's keys and counters (ChannelState::encode); empty for a
    // plain-wire player. Written after the rest, so a row from before it loads.
    std::vector<uint8_t> channel;
    // A player not heard from since its login: what the login made the service
    // say beyond the welcome waits until its address answers (type and payload).
    bool heard = true;
    std::vector<std::pair<int8_t, std::vector<uint8_t>>> untilHeard;

    std::vector<uint8_t> encode() const;
    // Null when the bytes are not a record of this format.
    static std::optional<SessionRecord> decode(std::span<const uint8_t> bytes);
};

// The row key of a player address.
uint64_t sessionKey(uint32_t ip, uint16_t port);

class SessionStore
{
public:
    // A "postgresql://..." address, the store's own. Null with a message on failure.
    static std::unique_ptr<SessionStore> open(const std::string& target, std::string& error);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    struct Write
    {
        uint64_t key = 0;
        // The version this instance read or wrote last; 0 for a new conversation,
        // which replaces whatever the address had.
        int64_t version = 0;
        std::vector<uint8_t> state;
    };
    // Writes a batch at once. The answer holds each write's new version in order,
    // or 0 where another instance has written since (this copy is stale). Null when
    // the database failed; nothing is known to be written then.
    std::optional<std::vector<int64_t>> write(const std::vector<Write>& writes,
                                              const std::vector<uint64_t>& removals);

    enum class Outcome
    {
        Found,
        Missing,
        Failed,
    };
    struct Loaded
    {
        Outcome outcome = Outcome::Failed;
        int64_t version = 0;
        std::vector<uint8_t> state;
    };
    Loaded load(uint64_t key);

    // Removes the sessions nobody has written for this long: their players left
    // without a goodbye. False when the database failed.
    bool expire(int seconds);

    const std::string& lastError() const { return m_error; }

private:
    explicit SessionStore(pg_conn* conn) : m_conn(conn) {}
    bool connected();

    pg_conn* m_conn;
    std::string m_error;
};

} // namespace velkari::server
