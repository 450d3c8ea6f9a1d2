/*
 * Keeps sessions as rows in a PostgreSQL table, so that a conversation saved by one instance can
 * be continued by another. A record is flattened by encode(), travels as hex text inside array
 * parameters, and comes back through load() and decode(). Every save gives a row a new version
 * number, and an update only succeeds against the version it names, which is how an outdated copy
 * is noticed. open() must succeed first, since it creates the table and the connection. The other
 * methods share that connection and the error text without a lock of their own, and each begins
 * with connected().
 */
#include "sessionstore.h"

#include "pgconnect.h"
#include "wire/bytes.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <map>

namespace velkari::server {

namespace {

// decode() refuses any other number, so a change to the fixed part of the layout needs a new one
// here; rows already stored are then unreadable rather than misread.
constexpr uint8_t kRecordFormat = 1;
// What follows the link's state in a record of a player with a sealed channel.
constexpr uint8_t kChannelSection = 'C';
// And of a player not heard from since its login: what waits for its answer.
constexpr uint8_t kUntilHeardSection = 'H';

// A session the player keeps sending to is written at least every keep-alive,
// so a copy is lost at a crash of the database for milliseconds at most: the
// session table waits for no disk flush (synchronous_commit off). Not where the
// operator named synchronous standbys: a save (and the reports it carries) is
// then acknowledged only once a standby has it, so promoting that standby loses
// none of what players were told.
// Instances that start together would race on creating the table: the lock
// takes them one after another.
const char* const kSchema = R"(
BEGIN;
SELECT pg_advisory_xact_lock(3167026);
CREATE TABLE IF NOT EXISTS velkari_sessions (
    address BIGINT PRIMARY KEY,
    version BIGINT NOT NULL,
    heard TIMESTAMPTZ NOT NULL DEFAULT now(),
    state BYTEA NOT NULL);
CREATE INDEX IF NOT EXISTS velkari_sessions_heard ON velkari_sessions (heard);
CREATE SEQUENCE IF NOT EXISTS velkari_session_versions;
COMMIT;
)";

// With standbys named, the WHERE leaves no row and set_config is never called, yet the query still
// succeeds, so open() accepts both cases. The false makes the setting last for the connection, not
// just one transaction.
const char* const kSettings = "SELECT set_config('synchronous_commit', 'off', false) "
                              "WHERE current_setting('synchronous_standby_names') = ''";

// The two arrays are unnested side by side, giving one row per session. A row already at the
// address is overwritten whatever its version, since a fresh login replaces the older
// conversation. An address may appear only once per batch: PostgreSQL fails the whole statement if
// it would update the same row twice.
const char* const kInsert = R"(
INSERT INTO velkari_sessions (address, version, heard, state)
SELECT v.a, nextval('velkari_session_versions'), now(), decode(v.s, 'hex')
FROM unnest($1::bigint[], $2::text[]) AS v(a, s)
ON CONFLICT (address) DO UPDATE
SET version = excluded.version, heard = excluded.heard, state = excluded.state
RETURNING address, version)";

// A row is touched only while it still has the version the caller last saw. If the caller holds 7
// and another instance has since saved 9, nothing matches and no row is returned for that address.
// Versions come from one sequence, so a row deleted and created again doesn't get an old number
// back.
const char* const kUpdate = R"(
UPDATE velkari_sessions AS t
SET version = nextval('velkari_session_versions'), heard = now(), state = decode(v.s, 'hex')
FROM unnest($1::bigint[], $2::bigint[], $3::text[]) AS v(a, ver, s)
WHERE t.address = v.a AND t.version = v.ver
RETURNING t.address, t.version)";

// Goes by address alone, with no version check: whichever instance wrote the row, it is deleted.
const char* const kRemove = "DELETE FROM velkari_sessions WHERE address = ANY($1::bigint[])";
const char* const kLoad =
    "SELECT version, encode(state, 'hex') FROM velkari_sessions WHERE address = $1";
// Both the stored time and now() come from the database, so differing clocks on the instances
// don't matter.
const char* const kExpire =
    "DELETE FROM velkari_sessions WHERE heard < now() - make_interval(secs => $1::int)";

// Owns one libpq result and clears it on leaving scope. A null result is allowed: libpq reports it
// as a fatal error, so ok() is false, and clearing it does nothing. open() relies on this for the
// steps it skips.
struct Result
{
    PGresult* r;
    ~Result() { PQclear(r); }
    bool ok() const
    {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
    }
    int64_t integer(int row, int col) const
    {
        return std::strtoll(PQgetvalue(r, row, col), nullptr, 10);
    }
};

// Writes lowercase digits, high half first: 63 becomes "3f".
std::string hex(std::span<const uint8_t> bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads only lowercase hex, which is what PostgreSQL's encode() produces: "3f" gives 3 << 4 | 15 =
// 63. The digits aren't checked, and an odd last character is ignored.
std::vector<uint8_t> unhex(std::string_view text)
{
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    return out;
}

// Array literals of numbers and of hex texts: nothing in them needs quoting.
template <class Items, class Text> std::string arrayLiteral(const Items& items, Text text)
{
    std::string out = "{";
    for (const auto& item : items) {
        // Longer than the opening brace means an item is already there: 5 and 9 give "{5,9}", no
        // items give "{}".
        if (out.size() > 1)
            out += ',';
        out += text(item);
    }
    return out + "}";
}

std::string message(pg_conn* conn)
{
    return pgMessage(PQerrorMessage(conn));
}

} // namespace

uint64_t sessionKey(uint32_t ip, uint16_t port)
{
    return static_cast<uint64_t>(ip) << 16 | port;
}

// The fixed part carries no field names, so decode() must read exactly this order and these
// widths.
std::vector<uint8_t> SessionRecord::encode() const
{
    ByteWriter w;
    w.u8(kRecordFormat);
    w.i32(connectionNumber);
    w.i32(clientVersion);
    w.u8(state);
    w.i32(userId);
    w.text(userName);
    w.text(requestedCode);
    w.i32(requestedUserStation);
    w.text(stationCode);
    w.i32(userStationId);
    w.i32(outstandingEvents);
    w.i32(eventsSent);
    w.i32(nextEventId);
    w.u32(bannerCursor);
    w.u32(spotCursor);
    w.i32(chosenTrack);
    w.u8(chosenReported ? 1 : 0);
    w.u8(modem ? 1 : 0);
    w.i32(echoCounter);
    w.i32(link.lastInbound);
    w.i32(link.lastOutbound);
    w.u16(static_cast<uint16_t>(link.pending.size()));
    for (const std::vector<uint8_t>& d : link.pending) {
        w.u16(static_cast<uint16_t>(d.size()));
        w.bytes(std::span<const uint8_t>(d));
    }
    if (!channel.empty()) {
        w.u8(kChannelSection);
        w.u16(static_cast<uint16_t>(channel.size()));
        w.bytes(std::span<const uint8_t>(channel));
    }
    // Written even when nothing is waiting, because the section's presence is itself what records
    // that the player has not been heard.
    if (!heard) {
        w.u8(kUntilHeardSection);
        w.u16(static_cast<uint16_t>(untilHeard.size()));
        for (const auto& [type, payload] : untilHeard) {
            w.u8(static_cast<uint8_t>(type));
            w.u16(static_cast<uint16_t>(payload.size()));
            w.bytes(std::span<const uint8_t>(payload));
        }
    }
    return w.take();
}

std::optional<SessionRecord> SessionRecord::decode(std::span<const uint8_t> bytes)
{
    ByteReader r(bytes);
    if (r.u8() != kRecordFormat)
        return std::nullopt;
    SessionRecord s;
    s.connectionNumber = r.i32();
    s.clientVersion = r.i32();
    s.state = r.u8();
    s.userId = r.i32();
    s.userName = r.text();
    s.requestedCode = r.text();
    s.requestedUserStation = r.i32();
    s.stationCode = r.text();
    s.userStationId = r.i32();
    s.outstandingEvents = r.i32();
    s.eventsSent = r.i32();
    s.nextEventId = r.i32();
    s.bannerCursor = r.u32();
    s.spotCursor = r.u32();
    s.chosenTrack = r.i32();
    s.chosenReported = r.u8() != 0;
    s.modem = r.u8() != 0;
    s.echoCounter = r.i32();
    s.link.lastInbound = r.i32();
    s.link.lastOutbound = r.i32();
    const uint16_t pending = r.u16();
    // A failed read ends the loop, so a large count in a cut-off record doesn't keep it running.
    for (uint16_t i = 0; i < pending && !r.failed(); ++i) {
        std::span<const uint8_t> d = r.bytes(r.u16());
        s.link.pending.emplace_back(d.begin(), d.end());
    }
    // The optional sections run to the end of the record and are told apart by their tag, so
    // either, both or neither may follow.
    while (!r.failed() && !r.atEnd()) {
        const uint8_t section = r.u8();
        if (section == kChannelSection) {
            std::span<const uint8_t> c = r.bytes(r.u16());
            s.channel.assign(c.begin(), c.end());
        } else if (section == kUntilHeardSection) {
            s.heard = false;
            const uint16_t waiting = r.u16();
            for (uint16_t i = 0; i < waiting && !r.failed(); ++i) {
                const auto type = static_cast<int8_t>(r.u8());
                std::span<const uint8_t> payload = r.bytes(r.u16());
                s.untilHeard.emplace_back(type,
                                          std::vector<uint8_t>(payload.begin(), payload.end()));
            }
        } else {
            // Without knowing the section its length is unknown too, so the whole record is
            // refused.
            return std::nullopt;
        }
    }
    if (r.failed() || !r.atEnd())
        return std::nullopt;
    return s;
}

std::unique_ptr<SessionStore> SessionStore::open(const std::string& target, std::string& error)
{
    PGconn* conn = connectFirstAnswering(target, error);
    if (!conn)
        return nullptr;
    // Drops notices, which libpq would print to stderr, such as those for a table that already
    // exists.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // Instances starting together: CREATE ... IF NOT EXISTS is no guard against
    // another doing it at the same moment, so one at a time (as the store's schema).
    Result lock{PQexec(conn, "SELECT pg_advisory_lock(3167)")};
    // Each step runs only if the one before it succeeded; a skipped step counts as failed.
    Result schema{lock.ok() ? PQexec(conn, kSchema) : nullptr};
    Result settings{schema.ok() ? PQexec(conn, kSettings) : nullptr};
    // Taken before the unlock, since the next statement on the connection replaces its error text.
    const std::string why = message(conn);
    Result unlock{PQexec(conn, "SELECT pg_advisory_unlock(3167)")};
    if (!lock.ok() || !schema.ok() || !settings.ok()) {
        error = why;
        // Ends the database session too, which frees the advisory lock even if the unlock could
        // not run.
        PQfinish(conn);
        return nullptr;
    }
    return std::unique_ptr<SessionStore>(new SessionStore(conn));
}

SessionStore::~SessionStore()
{
    PQfinish(m_conn);
}

// PQstatus asks the server nothing; it tells what libpq last noticed. A connection that has just
// broken therefore fails one statement first, and the next call replaces it.
bool SessionStore::connected()
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    // The database restarted, or the replica was promoted behind a host list: a
    // fresh connection, with the session's settings again.
    PGconn* fresh = reconnectFirstAnswering(m_conn, m_error);
    // The old connection is kept on failure, so m_conn stays valid to retry with and to close.
    if (!fresh)
        return false;
    PQfinish(m_conn);
    m_conn = fresh;
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    PQclear(PQexec(m_conn, kSettings));
    return true;
}

// Returns one version per write, in the order given: the new version, or 0 where the stored row
// was no longer the one the write continued. No value means that the connection or a statement
// failed. The statements commit separately, so earlier ones may have taken effect by then.
std::optional<std::vector<int64_t>> SessionStore::write(const std::vector<Write>& writes,
                                                        const std::vector<uint64_t>& removals)
{
    if (!connected())
        return std::nullopt;
    // Version 0 means never saved, so the write inserts; any other version must match the stored
    // row.
    std::vector<const Write*> fresh, known;
    for (const Write& w : writes)
        (w.version == 0 ? fresh : known).push_back(&w);
    const auto key = [](const Write* w) { return std::to_string(w->key); };
    const auto state = [](const Write* w) { return hex(w->state); };
    std::map<uint64_t, int64_t> versions;
    const auto run = [&](const char* sql, std::vector<std::string> params) {
        // These pointers refer to the strings in params, which live until the call returns.
        std::vector<const char*> values;
        for (const std::string& p : params)
            values.push_back(p.c_str());
        Result r{PQexecParams(m_conn, sql, static_cast<int>(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0)};
        if (!r.ok()) {
            m_error = message(m_conn);
            return false;
        }
        // The delete returns no rows, so only inserts and updates add versions here.
        for (int row = 0; row < PQntuples(r.r); ++row)
            versions[static_cast<uint64_t>(r.integer(row, 0))] = r.integer(row, 1);
        return true;
    };
    // Goodbyes first: a player that said goodbye and logged in again at once has
    // its new conversation in the same batch.
    if (!removals.empty() &&
        !run(kRemove, {arrayLiteral(removals, [](uint64_t k) { return std::to_string(k); })}))
        return std::nullopt;
    if (!fresh.empty() && !run(kInsert, {arrayLiteral(fresh, key), arrayLiteral(fresh, state)}))
        return std::nullopt;
    if (!known.empty() &&
        !run(kUpdate,
             {arrayLiteral(known, key),
              arrayLiteral(known, [](const Write* w) { return std::to_string(w->version); }),
              arrayLiteral(known, state)}))
        return std::nullopt;
    std::vector<int64_t> out;
    out.reserve(writes.size());
    for (const Write& w : writes) {
        auto it = versions.find(w.key);
        // The caller's copy is out of date or its row is gone; its state was not stored.
        out.push_back(it == versions.end() ? 0 : it->second);
    }
    return out;
}

// A failure returns with the outcome untouched, so callers can tell it from Missing, which means
// the database answered and has no such row.
SessionStore::Loaded SessionStore::load(uint64_t key)
{
    Loaded out;
    if (!connected())
        return out;
    const std::string k = std::to_string(key);
    const char* values[] = {k.c_str()};
    Result r{PQexecParams(m_conn, kLoad, 1, nullptr, values, nullptr, nullptr, 0)};
    if (!r.ok()) {
        m_error = message(m_conn);
        return out;
    }
    if (PQntuples(r.r) == 0) {
        out.outcome = Outcome::Missing;
        return out;
    }
    out.outcome = Outcome::Found;
    out.version = r.integer(0, 0);
    // The text belongs to the result; unhex() copies it out before the result is cleared.
    out.state = unhex(
        std::string_view(PQgetvalue(r.r, 0, 1), static_cast<std::size_t>(PQgetlength(r.r, 0, 1))));
    return out;
}

// True means the statement ran, even if no row was old enough to delete.
bool SessionStore::expire(int seconds)
{
    if (!connected())
        return false;
    const std::string s = std::to_string(seconds);
    const char* values[] = {s.c_str()};
    Result r{PQexecParams(m_conn, kExpire, 1, nullptr, values, nullptr, nullptr, 0)};
    if (!r.ok())
        m_error = message(m_conn);
    return r.ok();
}

} // namespace velkari::server
