/*
 * Keeps the service's accounts, ids, ratings, reviews, reports and publications in SQL, and tells
 * a caller whether a value was found, was not there or could not be read. Store::open() connects,
 * migrates the schema and loads the rating totals before anyone gets a Store. Calls that query the
 * database hold m_mutex and run their work through attempt(), directly or by way of transaction(),
 * which reconnects after a lost connection and may run the work twice; the work therefore clears
 * or overwrites what it captured. Rating totals also live in m_ratings under their own mutex, so
 * reading them never waits for a query.
 */
#include "store.h"

#include "sqlengine.h"
#include "texts.h"

#include <chrono>
#include <ctime>

namespace velkari::server {

namespace {

// The largest value an int16_t holds. Station tables send track ids in that type, so idFor() gives
// out no id above it.
constexpr int32_t kMaxWireId = 32767;

// The first schema for SQLite. NOCASE on the user and publication names makes them unique
// regardless of ASCII case. INTEGER is enough for times here because SQLite stores integers of up
// to 64 bits in it.
const char* const kSqliteV1 = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    email TEXT NOT NULL, speed TEXT NOT NULL, age TEXT NOT NULL, music TEXT NOT NULL,
    zip TEXT NOT NULL, male INTEGER NOT NULL, mailings INTEGER NOT NULL,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tracks (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS artists (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS albums (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS banners (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS spots (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS ratings (
    user_id INTEGER NOT NULL, track_id INTEGER NOT NULL, rating INTEGER NOT NULL,
    updated INTEGER NOT NULL, PRIMARY KEY (user_id, track_id));
CREATE TABLE IF NOT EXISTS reviews (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, track_id INTEGER NOT NULL,
    artist_id INTEGER NOT NULL, rating INTEGER NOT NULL, subject TEXT NOT NULL,
    body TEXT NOT NULL, created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS reviews_by_artist ON reviews (artist_id);
CREATE TABLE IF NOT EXISTS plays (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, track_id INTEGER NOT NULL,
    station TEXT NOT NULL, reported INTEGER NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS plays_by_track ON plays (track_id);
CREATE TABLE IF NOT EXISTS usage (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, station TEXT NOT NULL,
    minutes INTEGER NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS artist_visits (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, artist_id INTEGER NOT NULL,
    at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS banner_clicks (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, banner_id INTEGER NOT NULL,
    at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS shop_visits (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, artist_id INTEGER NOT NULL,
    track_id INTEGER NOT NULL, station TEXT NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS publications (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL UNIQUE,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE, genre TEXT NOT NULL, comments TEXT NOT NULL,
    updated INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS publication_tracks (
    publication_id INTEGER NOT NULL, position INTEGER NOT NULL, track_id INTEGER NOT NULL,
    weight INTEGER NOT NULL, PRIMARY KEY (publication_id, position));
)sql";

// The same tables for PostgreSQL. Names are made unique regardless of case by an index on
// lower(name), since there is no NOCASE, and times are BIGINT because INTEGER has 32 bits there. A
// column added to one of the two schemas has to be added to the other, as the queries below are
// shared.
const char* const kPostgresV1 = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id SERIAL PRIMARY KEY,
    name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    email TEXT NOT NULL, speed TEXT NOT NULL, age TEXT NOT NULL, music TEXT NOT NULL,
    zip TEXT NOT NULL, male INTEGER NOT NULL, mailings INTEGER NOT NULL,
    created BIGINT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS users_by_name ON users (lower(name));
CREATE TABLE IF NOT EXISTS tracks (id SERIAL PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS artists (id SERIAL PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS albums (id SERIAL PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS banners (id SERIAL PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS spots (id SERIAL PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS ratings (
    user_id INTEGER NOT NULL, track_id INTEGER NOT NULL, rating INTEGER NOT NULL,
    updated BIGINT NOT NULL, PRIMARY KEY (user_id, track_id));
CREATE TABLE IF NOT EXISTS reviews (
    id SERIAL PRIMARY KEY, user_id INTEGER NOT NULL, track_id INTEGER NOT NULL,
    artist_id INTEGER NOT NULL, rating INTEGER NOT NULL, subject TEXT NOT NULL,
    body TEXT NOT NULL, created BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS reviews_by_artist ON reviews (artist_id);
CREATE TABLE IF NOT EXISTS plays (
    id BIGSERIAL PRIMARY KEY, user_id INTEGER NOT NULL, track_id INTEGER NOT NULL,
    station TEXT NOT NULL, reported INTEGER NOT NULL, at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS plays_by_track ON plays (track_id);
CREATE TABLE IF NOT EXISTS usage (
    id BIGSERIAL PRIMARY KEY, user_id INTEGER NOT NULL, station TEXT NOT NULL,
    minutes INTEGER NOT NULL, at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS artist_visits (
    id BIGSERIAL PRIMARY KEY, user_id INTEGER NOT NULL, artist_id INTEGER NOT NULL,
    at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS banner_clicks (
    id BIGSERIAL PRIMARY KEY, user_id INTEGER NOT NULL, banner_id INTEGER NOT NULL,
    at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS shop_visits (
    id BIGSERIAL PRIMARY KEY, user_id INTEGER NOT NULL, artist_id INTEGER NOT NULL,
    track_id INTEGER NOT NULL, station TEXT NOT NULL, at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS publications (
    id SERIAL PRIMARY KEY, user_id INTEGER NOT NULL UNIQUE,
    name TEXT NOT NULL, genre TEXT NOT NULL, comments TEXT NOT NULL,
    updated BIGINT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS publications_by_name ON publications (lower(name));
CREATE TABLE IF NOT EXISTS publication_tracks (
    publication_id INTEGER NOT NULL, position INTEGER NOT NULL, track_id INTEGER NOT NULL,
    weight INTEGER NOT NULL, PRIMARY KEY (publication_id, position));
)sql";

// Counters kept beside the append-only tables, so that no page counts their rows;
// filled once from what is there. The same text serves both engines.
const char* const kCountersV2 = R"sql(
CREATE TABLE IF NOT EXISTS track_counts (
    track_id INTEGER PRIMARY KEY, chosen BIGINT NOT NULL, played BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS artist_counts (artist_id INTEGER PRIMARY KEY, visits BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS totals (name TEXT PRIMARY KEY, value BIGINT NOT NULL);
INSERT INTO track_counts (track_id, chosen, played)
    SELECT track_id, SUM(1 - reported), SUM(reported) FROM plays GROUP BY track_id;
INSERT INTO artist_counts (artist_id, visits)
    SELECT artist_id, COUNT(*) FROM artist_visits GROUP BY artist_id;
INSERT INTO totals (name, value) VALUES
    ('chosen', (SELECT COUNT(*) FROM plays WHERE reported = 0)),
    ('played', (SELECT COUNT(*) FROM plays WHERE reported = 1));
CREATE INDEX IF NOT EXISTS artist_visits_by_artist ON artist_visits (artist_id);
CREATE INDEX IF NOT EXISTS plays_by_time ON plays (at);
)sql";

// Daily counts that raw reports are rolled up into once they are older than
// the operator keeps them, and the indexes that find those rows by time.
const char* const kDailyV3 = R"sql(
CREATE TABLE IF NOT EXISTS plays_daily (
    day BIGINT NOT NULL, track_id INTEGER NOT NULL, station TEXT NOT NULL,
    reported INTEGER NOT NULL, count BIGINT NOT NULL,
    PRIMARY KEY (day, track_id, station, reported));
CREATE TABLE IF NOT EXISTS usage_daily (
    day BIGINT NOT NULL, station TEXT NOT NULL, minutes BIGINT NOT NULL, count BIGINT NOT NULL,
    PRIMARY KEY (day, station));
CREATE TABLE IF NOT EXISTS artist_visits_daily (
    day BIGINT NOT NULL, artist_id INTEGER NOT NULL, count BIGINT NOT NULL,
    PRIMARY KEY (day, artist_id));
CREATE TABLE IF NOT EXISTS banner_clicks_daily (
    day BIGINT NOT NULL, banner_id INTEGER NOT NULL, count BIGINT NOT NULL,
    PRIMARY KEY (day, banner_id));
CREATE TABLE IF NOT EXISTS shop_visits_daily (
    day BIGINT NOT NULL, artist_id INTEGER NOT NULL, track_id INTEGER NOT NULL,
    count BIGINT NOT NULL, PRIMARY KEY (day, artist_id, track_id));
CREATE INDEX IF NOT EXISTS usage_by_time ON usage (at);
CREATE INDEX IF NOT EXISTS artist_visits_by_time ON artist_visits (at);
CREATE INDEX IF NOT EXISTS banner_clicks_by_time ON banner_clicks (at);
CREATE INDEX IF NOT EXISTS shop_visits_by_time ON shop_visits (at);
)sql";

// The request each row a player's session wrote answers (RequestKey), and one row
// per request: the same request handled again, by this instance or after a move to
// another, or a batch written again after its commit's answer was lost, adds
// nothing. Rows from before have request 0 and no key.
const char* const kRequestKeysV5 = R"sql(
ALTER TABLE plays ADD COLUMN origin BIGINT NOT NULL DEFAULT 0;
ALTER TABLE plays ADD COLUMN login INTEGER NOT NULL DEFAULT 0;
ALTER TABLE plays ADD COLUMN request INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS plays_once ON plays (origin, login, request, user_id, reported)
    WHERE request <> 0;
ALTER TABLE usage ADD COLUMN origin BIGINT NOT NULL DEFAULT 0;
ALTER TABLE usage ADD COLUMN login INTEGER NOT NULL DEFAULT 0;
ALTER TABLE usage ADD COLUMN request INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS usage_once ON usage (origin, login, request, user_id)
    WHERE request <> 0;
ALTER TABLE artist_visits ADD COLUMN origin BIGINT NOT NULL DEFAULT 0;
ALTER TABLE artist_visits ADD COLUMN login INTEGER NOT NULL DEFAULT 0;
ALTER TABLE artist_visits ADD COLUMN request INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS artist_visits_once
    ON artist_visits (origin, login, request, user_id) WHERE request <> 0;
ALTER TABLE banner_clicks ADD COLUMN origin BIGINT NOT NULL DEFAULT 0;
ALTER TABLE banner_clicks ADD COLUMN login INTEGER NOT NULL DEFAULT 0;
ALTER TABLE banner_clicks ADD COLUMN request INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS banner_clicks_once
    ON banner_clicks (origin, login, request, user_id) WHERE request <> 0;
ALTER TABLE reviews ADD COLUMN origin BIGINT NOT NULL DEFAULT 0;
ALTER TABLE reviews ADD COLUMN login INTEGER NOT NULL DEFAULT 0;
ALTER TABLE reviews ADD COLUMN request INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS reviews_once ON reviews (origin, login, request, user_id)
    WHERE request <> 0;
)sql";

// Every change of the schema is a new entry, applied once, in order, at start; a
// store of an older version is brought up to date, never rebuilt.
struct Migration
{
    // Must rise from entry to entry: migrate() walks the array in order and skips versions up to
    // the highest one recorded.
    int version;
    const char* sqlite;
    const char* postgres;
};
// Version 4 is carried out by code, not by SQL text: migrate() recognises its number and calls
// carryLatin1Artists(). Entries that have been applied somewhere are not run again there, so a
// change to an old entry reaches new stores only.
const Migration kMigrations[] = {
    {1, kSqliteV1, kPostgresV1},
    {2, kCountersV2, kCountersV2},
    {3, kDailyV3, kDailyV3},
    {4, "", ""}, // carryLatin1Artists
    {5, kRequestKeysV5, kRequestKeysV5},
};

// Seconds since 1970 in UTC, the unit of the time columns and of the day arithmetic in rollUp().
int64_t now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

// One statement; parameters are bound by position, never spliced in.
class Query
{
public:
    // A text that cannot be prepared does not show here; the first step() answers false and
    // failed() is then set. Each use therefore checks failed() after stepping.
    Query(SqlEngine& db, const std::string& sql) : m_s(db.statement(sql)) {}
    Query& bind(int64_t v)
    {
        m_s->bind(v);
        return *this;
    }
    // Texts are kept as UTF-8: one that is not (the wire's Latin-1, a page's
    // address) is taken as Latin-1, so a PostgreSQL store never refuses it.
    Query& bind(const std::string& v)
    {
        // Converting at this one place means that a key looked up in Latin-1 and the same key
        // stored as UTF-8 meet in the same row.
        m_s->bind(isUtf8(v) ? v : validUtf8(v));
        return *this;
    }
    bool step() { return m_s->step(); }
    bool failed() const { return m_s->failed(); }
    int64_t integer(int col) { return m_s->integer(col); }
    std::string text(int col) { return m_s->text(col); }

private:
    std::unique_ptr<SqlStatement> m_s;
};

namespace {

// Artists are found by their name as the tags write it, in UTF-8; stores made
// before kept the scanner's Latin-1 form (only SQLite could: PostgreSQL refused
// those bytes). Each such row takes the UTF-8 form of its own name, keeping its
// id and with it its reviews and visits; where a scan has already made the UTF-8
// row, what hangs on the old id moves to it. A name the old scanner had already
// turned into question marks cannot be told apart from another and stays.
constexpr int kUtf8ArtistsVersion = 4;

// Runs inside the transaction that migrate() opened, so a false return leaves the artists as they
// were. Say artist 5 is "Café" in Latin-1. With no UTF-8 row, row 5 just gets the new key; if the
// UTF-8 name is already artist 9, everything counted for 5 is added to 9 and row 5 is deleted.
bool carryLatin1Artists(SqlEngine& db)
{
    // The rows are gathered first and changed afterwards, so the SELECT is finished before its
    // table is updated.
    std::vector<std::pair<int64_t, std::string>> old;
    {
        Query q(db, "SELECT id, key FROM artists");
        while (q.step())
            if (std::string key = q.text(1); !isUtf8(key))
                old.emplace_back(q.integer(0), validUtf8(key));
        if (q.failed())
            return false;
    }
    // Runs one statement with ids as its only parameters, bound in the order given. In the calls
    // with two ids the first is the row that stays and the second the row that goes.
    const auto run = [&](const char* sql, auto... ids) {
        Query q(db, sql);
        (q.bind(int64_t{ids}), ...);
        q.step();
        return !q.failed();
    };
    for (const auto& [id, name] : old) {
        // Read afresh for each name, so a row renamed earlier in this loop is also found as the
        // one to merge into.
        std::optional<int64_t> taken;
        {
            Query q(db, "SELECT id FROM artists WHERE key = ?");
            q.bind(name);
            if (q.step())
                taken = q.integer(0);
            if (q.failed())
                return false;
        }
        if (!taken) {
            Query q(db, "UPDATE artists SET key = ? WHERE id = ?");
            q.bind(name).bind(id);
            q.step();
            if (q.failed())
                return false;
            continue;
        }
        const int64_t to = *taken;
        // Plain rows can simply be pointed at the new id, but the counter tables hold one row per
        // artist, or per artist and day, so their numbers are added: 3 visits of the old id and 4
        // of the new become 7. The old rows are deleted only after they were added, and the artist
        // itself last. The && chain stops at the first failure.
        const bool moved =
            run("UPDATE reviews SET artist_id = ? WHERE artist_id = ?", to, id) &&
            run("UPDATE artist_visits SET artist_id = ? WHERE artist_id = ?", to, id) &&
            run("UPDATE shop_visits SET artist_id = ? WHERE artist_id = ?", to, id) &&
            run("INSERT INTO artist_counts (artist_id, visits) SELECT CAST(? AS INTEGER), visits "
                "FROM "
                "artist_counts WHERE artist_id = ? ON CONFLICT (artist_id) DO UPDATE SET "
                "visits = artist_counts.visits + excluded.visits",
                to, id) &&
            run("INSERT INTO artist_visits_daily (day, artist_id, count) SELECT day, CAST(? AS "
                "INTEGER), count "
                "FROM artist_visits_daily WHERE artist_id = ? ON CONFLICT (day, artist_id) DO "
                "UPDATE SET count = artist_visits_daily.count + excluded.count",
                to, id) &&
            run("INSERT INTO shop_visits_daily (day, artist_id, track_id, count) SELECT day, "
                "CAST(? AS "
                "INTEGER), track_id, count FROM shop_visits_daily WHERE artist_id = ? ON CONFLICT "
                "(day, "
                "artist_id, track_id) DO UPDATE SET count = shop_visits_daily.count + "
                "excluded.count",
                to, id) &&
            run("DELETE FROM artist_counts WHERE artist_id = ?", id) &&
            run("DELETE FROM artist_visits_daily WHERE artist_id = ?", id) &&
            run("DELETE FROM shop_visits_daily WHERE artist_id = ?", id) &&
            run("DELETE FROM artists WHERE id = ?", id);
        if (!moved)
            return false;
    }
    return true;
}

// Brings the schema up to date; the message of the first failure in error.
bool migrate(SqlEngine& db, std::string& error)
{
    // Decides which schema text is used, and whether there is a lock to take and give back.
    const bool postgres = db.kind() == SqlEngine::Kind::Postgres;
    // Saves the database's message at once. It is called before the ROLLBACK and the unlock, which
    // are statements of their own and could replace the message.
    const auto fail = [&] {
        error = db.lastError();
        return false;
    };
    if (postgres) {
        // Instances starting together: one brings the schema up to date, the others wait.
        if (!db.exec("SELECT pg_advisory_lock(3167)"))
            return fail();
    } else if (!db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA "
                        "foreign_keys = ON;")) {
        return fail();
    }
    // The advisory lock belongs to the connection, not to a transaction, so it is held across all
    // the migrations and no COMMIT or ROLLBACK gives it back. Every way out after this point has
    // to call unlock().
    const auto unlock = [&] {
        if (postgres)
            (void)db.exec("SELECT pg_advisory_unlock(3167)");
    };
    // The table that records the versions has to exist before it can be asked, so it is created
    // outside the numbered migrations.
    if (!db.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)")) {
        fail();
        unlock();
        return false;
    }
    int current = 0;
    {
        // Read after the lock was taken, so an instance that waited sees the versions the first
        // one recorded and skips them. A new store has no rows and starts from 0.
        Query q(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (q.step())
            current = static_cast<int>(q.integer(0));
        else if (q.failed()) {
            fail();
            unlock();
            return false;
        }
    }
    for (const Migration& m : kMigrations) {
        if (m.version <= current)
            continue;
        // The same steps as for the SQL entries below, with a function in place of the text. The
        // version is recorded in the same transaction as the change, so the two stand or fall
        // together.
        if (m.version == kUtf8ArtistsVersion) {
            bool done = db.exec("BEGIN") && carryLatin1Artists(db);
            if (done) {
                Query record(db, "INSERT INTO schema_migrations (version) VALUES (?)");
                record.bind(m.version);
                record.step();
                done = !record.failed();
            }
            if (!(done && db.exec("COMMIT"))) {
                fail();
                (void)db.exec("ROLLBACK");
                // The prefix tells the operator which step stopped the start.
                error = "schema version " + std::to_string(m.version) + ": " + error;
                unlock();
                return false;
            }
            continue;
        }
        // Each version has its own transaction: if version 3 fails, versions 1 and 2 stay applied
        // and recorded, and the next start goes on with 3.
        bool done = db.exec("BEGIN") && db.exec(postgres ? m.postgres : m.sqlite);
        if (done) {
            Query record(db, "INSERT INTO schema_migrations (version) VALUES (?)");
            record.bind(m.version);
            record.step();
            done = !record.failed();
        }
        done = done && db.exec("COMMIT");
        if (!done) {
            fail();
            (void)db.exec("ROLLBACK");
            error = "schema version " + std::to_string(m.version) + ": " + error;
            unlock();
            return false;
        }
    }
    unlock();
    return true;
}

} // namespace

// Either returns a store that is connected, migrated and has its ratings loaded, or null with the
// reason in error. Queries rely on the newest schema, so migrate() comes before the Store is made.
std::unique_ptr<Store> Store::open(const std::string& target, std::string& error)
{
    std::unique_ptr<SqlEngine> db = SqlEngine::open(target, error);
    if (!db || !migrate(*db, error))
        return nullptr;
    std::unique_ptr<Store> store(new Store(std::move(db)));
    if (!store->refreshRatings()) {
        error = store->m_db->lastError();
        return nullptr;
    }
    return store;
}

// Expects an engine whose schema is up to date; open() sees to that.
Store::Store(std::unique_ptr<SqlEngine> db) : m_db(std::move(db)) {}

Store::~Store() = default;

// True for PostgreSQL, which other instances may be writing to as well. Ratings stored by another
// instance enter m_ratings only when refreshRatings() runs.
bool Store::shared() const
{
    return m_db->kind() == SqlEngine::Kind::Postgres;
}

void Store::setProblemLog(LogSink log)
{
    // The log has a mutex of its own, so setting it does not wait for a running query.
    std::lock_guard lock(m_logMutex);
    m_problemLog = std::move(log);
}

void Store::problem(const std::string& text)
{
    // A database away for an hour fails every call: one line per few seconds
    // says so, with how many were not told.
    constexpr auto kQuiet = std::chrono::seconds(5);
    std::lock_guard lock(m_logMutex);
    if (!m_problemLog)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Within five seconds of the last line a problem is only counted. With problems at seconds 0,
    // 1, 2 and 6, the first is written at once, the next two are counted, and the last is written
    // with "2 more problems". Counted ones wait for the next problem; no timer writes them.
    if (m_lastProblem && now - *m_lastProblem < kQuiet) {
        ++m_untoldProblems;
        return;
    }
    m_lastProblem = now;
    std::string line = "store: " + text;
    if (m_untoldProblems > 0)
        line += " (and " + std::to_string(m_untoldProblems) + " more problems since the last line)";
    m_untoldProblems = 0;
    // The sink is called with m_logMutex held, so it must not report a problem to this store
    // itself.
    m_problemLog(line);
}

// Runs work once, and a second time only if the connection was lost, could be opened again, and
// `again` allows it. The caller holds m_mutex. Since work may run twice, it must begin from
// scratch each time. `again` is a reference on purpose: transaction() changes it while work is
// running, and its value is read only afterwards.
bool Store::attempt(const char* what, const Retry& again, const std::function<bool()>& work)
{
    m_uncertain = false;
    if (work())
        return true;
    // With the connection still there, the statement itself was refused, so the failure is
    // reported and the work is not repeated.
    if (!m_db->connectionLost()) {
        problem(std::string(what) + " failed: " + m_db->lastError());
        return false;
    }
    // Copied before reconnect(), whose own failure could replace the message.
    const std::string lost = m_db->lastError();
    // Marks a write whose fate is unknown: the connection broke at a point where the database may
    // already have done the work.
    m_uncertain = again == Retry::Never;
    if (!m_db->reconnect()) {
        problem(std::string(what) + " failed, the database is unreachable: " + m_db->lastError());
        return false;
    }
    // The connection is opened again for the next call, but this work is not run a second time, as
    // it might store the same thing twice.
    if (again == Retry::Never) {
        problem(std::string(what) + " may not have been stored: the connection was lost (" + lost +
                "); connected again");
        return false;
    }
    problem("the connection to the database was lost (" + lost + "); connected again");
    if (work())
        return true;
    problem(std::string(what) + " failed: " + m_db->lastError());
    return false;
}

// Runs work between BEGIN and COMMIT and turns a false answer from it into a ROLLBACK. The caller
// holds m_mutex, and work must not open a transaction itself.
bool Store::transaction(const char* what, const std::function<bool()>& work)
{
    // Shared by reference with attempt(), so that the answer to "may this be repeated?" can change
    // as the transaction moves on.
    Retry again = Retry::Safe;
    return attempt(what, again, [&] {
        // Until COMMIT is sent nothing is permanent, so a loss during BEGIN or the work lets the
        // whole transaction run again.
        again = Retry::Safe;
        // SQLite: the write lock at once. A deferred transaction that reads first
        // is refused, not made to wait, when another connection (the reports')
        // wrote meanwhile.
        if (!m_db->exec(m_db->kind() == SqlEngine::Kind::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN"))
            return false;
        // On a lost connection there is nothing to send: the database drops an unfinished
        // transaction by itself. It returns false so that it can end the expressions below.
        const auto undo = [&] {
            if (!m_db->connectionLost())
                (void)m_db->exec("ROLLBACK");
            return false;
        };
        if (!work())
            return undo();
        // Lost during COMMIT, the transaction may have been done: not again.
        again = Retry::Never;
        // A COMMIT refused on a living connection still needs a ROLLBACK, or the next BEGIN would
        // meet an open transaction.
        return m_db->exec("COMMIT") || undo();
    });
}

// Replaces the totals held in memory with those of the database. The query fills a map of its own,
// so readers of m_ratings wait only for the final move and keep the old totals when the read
// fails.
bool Store::refreshRatings()
{
    std::map<int32_t, RatingSummary> fresh;
    {
        std::lock_guard lock(m_mutex);
        const bool ok = attempt("reading the ratings", Retry::Safe, [&] {
            // A run cut short by a lost connection may have left some rows behind.
            fresh.clear();
            Query s(*m_db, "SELECT track_id, COUNT(*), SUM(rating) FROM ratings GROUP BY track_id");
            while (s.step())
                fresh[static_cast<int32_t>(s.integer(0))] =
                    RatingSummary{static_cast<int>(s.integer(1)), static_cast<int>(s.integer(2))};
            return !s.failed();
        });
        if (!ok)
            return false;
    }
    std::lock_guard lock(m_ratingsMutex);
    m_ratings = std::move(fresh);
    return true;
}

// Finds the id of a key or creates it. The result is the id, none if the id would not fit the
// wire, or a failure if the store did not answer. The table name becomes part of the SQL text, so
// it has to be one of the literals passed below.
Fetched<int32_t> Store::idFor(const char* table, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // Table names come from this file only.
    const std::string select = std::string("SELECT id FROM ") + table + " WHERE key = ?";
    // Another instance on the same store may add the same key at the same moment:
    // the key is unique, so one insert wins and both read its id.
    const std::string insert = std::string("INSERT INTO ") + table +
                               " (key) VALUES (?) ON CONFLICT (key) DO NOTHING RETURNING id";
    std::optional<int64_t> id;
    // Leaves id empty if there is no such row; only a failed query makes it return false. That is
    // why the calls below look at id as well.
    const auto existing = [&] {
        Query s(*m_db, select);
        s.bind(key);
        if (s.step())
            id = s.integer(0);
        return !s.failed();
    };
    const bool answered = attempt("an id", Retry::Safe, [&] {
        id.reset();
        if (!existing())
            return false;
        // The common case ends here, without a write.
        if (id)
            return true;
        Query s(*m_db, insert);
        s.bind(key);
        if (s.step())
            id = s.integer(0);
        else if (s.failed())
            return false;
        // If another instance inserted the key between the SELECT and the INSERT, ON CONFLICT
        // returns no row and no error, and a second look finds the id that instance made.
        return id || existing();
    });
    if (!answered || !id)
        return Fetched<int32_t>::failure();
    // An id of 32768 or more cannot be sent, so its row is deleted and the caller gets none. That
    // differs from a failure: trying again later is no help while the ids stay this high.
    if (*id > kMaxWireId) {
        const std::string undo = std::string("DELETE FROM ") + table + " WHERE id = ?";
        Query d(*m_db, undo);
        d.bind(*id);
        d.step();
        return std::nullopt;
    }
    return static_cast<int32_t>(*id);
}

// Tracks are known by path: the same path keeps its id from scan to scan, and a file under a new
// path gets a new one.
Fetched<int32_t> Store::trackId(const std::string& path)
{
    return idFor("tracks", path);
}

// The match is exact, so two spellings that differ in case are two artists. Names in Latin-1 are
// converted when bound and find the UTF-8 row.
Fetched<int32_t> Store::artistId(const std::string& name)
{
    return idFor("artists", name);
}

Fetched<int32_t> Store::albumId(const std::string& name)
{
    return idFor("albums", name);
}

Fetched<int32_t> Store::bannerId(const std::string& path)
{
    return idFor("banners", path);
}

Fetched<int32_t> Store::spotId(const std::string& path)
{
    return idFor("spots", path);
}

namespace {

// The found value, none, or the failure of a read that was not answered.
template <class T> Fetched<T> answer(bool answered, std::optional<T>& row)
{
    // Tested before the row, since a read that broke off may have left a partly filled value in
    // it.
    if (!answered)
        return Fetched<T>::failure();
    if (!row)
        return std::nullopt;
    return std::move(*row);
}

// Binds the three columns of the request key, which the INSERT statements using it therefore have
// to name last and in this order.
void bindKey(Query& q, const RequestKey& key)
{
    q.bind(key.origin).bind(key.login).bind(key.request);
}

} // namespace

// The one query behind both user lookups. The condition is joined into the SQL text and must be a
// literal of the caller; values go in through bind, which is called again if the query is
// repeated.
Fetched<UserRecord> Store::userWhere(const char* where, const std::function<void(Query&)>& bind)
{
    std::lock_guard lock(m_mutex);
    std::optional<UserRecord> user;
    const bool answered = attempt("looking up a user", Retry::Safe, [&] {
        user.reset();
        Query s(*m_db, std::string("SELECT id, name, password_hash FROM users WHERE ") + where);
        bind(s);
        if (s.step())
            user = UserRecord{static_cast<int32_t>(s.integer(0)), s.text(1), s.text(2)};
        return !s.failed();
    });
    return answer(answered, user);
}

Fetched<UserRecord> Store::userByName(const std::string& name)
{
    // Both sides are lowered, so a player may type the name in another case. This agrees with the
    // unique rules of the schemas, which also treat names differing only in ASCII case as one.
    return userWhere("lower(name) = lower(?)", [&](Query& q) { q.bind(name); });
}

Fetched<UserRecord> Store::userById(int32_t id)
{
    return userWhere("id = ?", [&](Query& q) { q.bind(id); });
}

// Has three outcomes: the new id, none when the name is taken, and a failure when the store did
// not answer.
Fetched<int32_t> Store::createUser(const NewUser& u)
{
    std::lock_guard lock(m_mutex);
    std::optional<int32_t> id;
    // A name taken is no row, not an error: an error is the store failing. Not
    // repeated after a lost answer: the account may exist, and the second try
    // would call the player's own new name taken.
    const bool answered = attempt("registering a user", Retry::Never, [&] {
        id.reset();
        // ON CONFLICT names no column because the unique name is a column rule in SQLite and an
        // index on lower(name) in PostgreSQL; this form covers both.
        Query s(*m_db,
                "INSERT INTO users (name, password_hash, email, speed, age, music, zip, male, "
                "mailings, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO "
                "NOTHING RETURNING id");
        // Binding goes by position, so these calls, spread over two lines, have to follow the
        // column list above exactly.
        s.bind(u.name).bind(u.passwordHash).bind(u.email).bind(u.speed).bind(u.age).bind(u.music);
        s.bind(u.zip).bind(int64_t{u.male}).bind(int64_t{u.mailings}).bind(now());
        if (s.step())
            id = static_cast<int32_t>(s.integer(0));
        return !s.failed();
    });
    return answer(answered, id);
}

// Answers none for a track the user has not rated, which is different from a stored rating of 0.
Fetched<int> Store::rating(int32_t userId, int32_t trackId)
{
    std::lock_guard lock(m_mutex);
    std::optional<int> value;
    const bool answered = attempt("reading a rating", Retry::Safe, [&] {
        value.reset();
        Query s(*m_db, "SELECT rating FROM ratings WHERE user_id = ? AND track_id = ?");
        s.bind(userId).bind(trackId);
        if (s.step())
            value = static_cast<int>(s.integer(0));
        return !s.failed();
    });
    return answer(answered, value);
}

// Writes the rating and then moves the totals in memory by the difference. The value is stored as
// given; the range of 0 to 10 is the caller's to check.
bool Store::setRating(int32_t userId, int32_t trackId, int rating)
{
    std::lock_guard lock(m_mutex);
    std::optional<int> old;
    const bool stored = transaction("a rating", [&] {
        old.reset();
        {
            // The previous rating is read in the same transaction as the write, because the totals
            // need to know whether this is a new rating or by how much an old one changed.
            Query s(*m_db, "SELECT rating FROM ratings WHERE user_id = ? AND track_id = ?");
            s.bind(userId).bind(trackId);
            if (s.step())
                old = static_cast<int>(s.integer(0));
            if (s.failed())
                return false;
        }
        Query s(*m_db,
                "INSERT INTO ratings (user_id, track_id, rating, updated) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (user_id, track_id) DO UPDATE SET rating = excluded.rating, "
                "updated = excluded.updated");
        s.bind(userId).bind(trackId).bind(rating).bind(now());
        s.step();
        return !s.failed();
    });
    // The totals follow only what was reported as stored.
    if (!stored)
        return false;
    // Taken while m_mutex is still held. Code needing both must keep this order, or two threads
    // could wait for each other.
    std::lock_guard ratingsLock(m_ratingsMutex);
    RatingSummary& sum = m_ratings[trackId];
    // With 2 ratings summing to 13, changing a 5 to an 8 gives 2 and 16, while a first rating of 8
    // gives 3 and 21.
    if (old) {
        sum.sum += rating - *old;
    } else {
        ++sum.count;
        sum.sum += rating;
    }
    return true;
}

// Returns a copy made under the ratings mutex alone, so a caller can build a whole station table
// from it without holding a lock or waiting for the database.
std::map<int32_t, RatingSummary> Store::ratingSummaries()
{
    std::lock_guard lock(m_ratingsMutex);
    return m_ratings;
}

RatingSummary Store::ratingSummary(int32_t trackId)
{
    std::lock_guard lock(m_ratingsMutex);
    auto it = m_ratings.find(trackId);
    // A track nobody has rated gets an empty summary; find() is used so that asking does not add
    // an entry.
    return it == m_ratings.end() ? RatingSummary{} : it->second;
}

bool Store::addReview(int32_t userId, int32_t trackId, int32_t artistId, int rating,
                      const std::string& subject, const std::string& text, const RequestKey& key)
{
    std::lock_guard lock(m_mutex);
    // A keyed review written twice is stored once, so it may be tried again.
    return attempt("a review", key.request ? Retry::Safe : Retry::Never, [&] {
        // A review whose request is already stored adds no row and still counts as a success. The
        // unique index covers only requests other than 0, so reviews without a key are all stored.
        Query s(*m_db, "INSERT INTO reviews (user_id, track_id, artist_id, rating, subject, body, "
                       "created, origin, login, request) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING");
        s.bind(userId).bind(trackId).bind(artistId).bind(rating).bind(subject).bind(text).bind(
            now());
        bindKey(s, key);
        s.step();
        return !s.failed();
    });
}

// An artist without reviews gives an empty list, not none, because the list is created before the
// first row is read.
Fetched<std::vector<Review>> Store::reviewsOfArtist(int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    std::optional<std::vector<Review>> out;
    const bool answered = attempt("reading reviews", Retry::Safe, [&] {
        out.emplace();
        // The LEFT JOIN keeps reviews whose user has no row any more, with an empty name. Ordering
        // by falling id puts the latest rows first.
        Query s(*m_db, "SELECT r.id, COALESCE(u.name, ''), r.track_id, r.artist_id, r.rating, "
                       "r.subject, r.body, r.created FROM reviews r LEFT JOIN users u ON u.id = "
                       "r.user_id WHERE r.artist_id = ? ORDER BY r.id DESC");
        s.bind(artistId);
        while (s.step())
            out->push_back(
                Review{static_cast<int32_t>(s.integer(0)), s.text(1),
                       static_cast<int32_t>(s.integer(2)), static_cast<int32_t>(s.integer(3)),
                       static_cast<int>(s.integer(4)), s.text(5), s.text(6), s.integer(7)});
        return !s.failed();
    });
    return answer(answered, out);
}

namespace {

// Rows of one kind as multi-row INSERTs, a few hundred rows a statement (the
// engines limit the parameters of one).
class RowInserter
{
public:
    // The head ends with the column list, and columns must equal both the names in it and the
    // values that bind adds for a row; nothing checks this before the database does.
    RowInserter(SqlEngine& db, std::string head, int columns)
        : m_db(db), m_head(std::move(head)), m_columns(columns)
    {
    }
    // Writes the rows in order, and calls bind once for each row of a statement on the same query,
    // so the values continue across rows. No rows means no statement and success. A failure in a
    // later statement leaves the earlier ones done, so callers run this in a transaction.
    template <class Rows, class Bind> bool insert(const Rows& rows, Bind bind)
    {
        constexpr std::size_t kRowsPerStatement = 400;
        for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
            // 900 rows go as 400, 400 and 100. The widest table here has 8 columns, which makes
            // 3200 parameters at most.
            const std::size_t count = std::min(kRowsPerStatement, rows.size() - first);
            std::string sql = m_head + " VALUES ";
            // The placeholders of one row, such as "(?, ?, ?)" for three columns, repeated below
            // for each row of the statement.
            std::string one = "(";
            for (int c = 0; c < m_columns; ++c)
                one += c ? ", ?" : "?";
            one += ")";
            for (std::size_t i = 0; i < count; ++i)
                sql += (i ? ", " : "") + one;
            sql += m_tail;
            Query q(m_db, sql);
            for (std::size_t i = 0; i < count; ++i)
                bind(q, rows[first + i]);
            // Stepping is what runs the statement, so it is needed even when no rows come back.
            // Going on to the end also brings up an error that follows the first rows.
            while (q.step())
                if (m_returned)
                    m_returned(q);
            if (q.failed())
                return false;
        }
        return true;
    }
    RowInserter& onConflict(std::string tail)
    {
        // The text is added straight after the last row's bracket, hence the space.
        m_tail = " " + std::move(tail);
        return *this;
    }
    // Each row the statement's RETURNING names, as it comes.
    RowInserter& eachReturned(std::function<void(Query&)> take)
    {
        m_returned = std::move(take);
        return *this;
    }

private:
    // Only a reference; the inserters here are temporaries that live for one expression.
    SqlEngine& m_db;
    std::string m_head;
    std::string m_tail;
    int m_columns;
    std::function<void(Query&)> m_returned;
};

} // namespace

// Stores a batch of mixed reports in one transaction: the raw rows of each kind first, then the
// counters that those rows move. If any statement fails, none of the batch is kept.
bool Store::addReports(const std::vector<Report>& reports)
{
    if (reports.empty())
        return true;
    using Kind = Report::Kind;
    // Pointers into the caller's vector, one list per table; they are valid because the vector is
    // not changed during the call.
    std::vector<const Report*> plays, usage, visits, clicks, shops;
    for (const Report& r : reports) {
        switch (r.kind) {
        case Kind::Chosen:
        case Kind::Played:
            plays.push_back(&r);
            break;
        case Kind::Usage:
            usage.push_back(&r);
            break;
        case Kind::ArtistVisit:
            visits.push_back(&r);
            break;
        case Kind::BannerClick:
            clicks.push_back(&r);
            break;
        case Kind::ShopVisit:
            shops.push_back(&r);
            break;
        }
    }
    // Read once, before the transaction, so that reports without a time of their own share one,
    // also when the transaction is repeated.
    const int64_t time = now();
    const auto when = [time](const Report& r) { return r.at ? r.at : time; };
    std::lock_guard lock(m_mutex);
    return transaction("reports", [&] {
        // The counters move by the rows the store took, which are those RETURNING
        // names: a keyed row stored before is left out. Sorted, so that instances
        // writing at once take the counters' rows in one order.
        std::map<int32_t, std::pair<int64_t, int64_t>> perTrack; // chosen, played
        // Declared inside the work, like the other sums here, so a repeated transaction counts
        // from zero again.
        std::map<int32_t, int64_t> perArtist;
        int64_t chosen = 0, played = 0;
        const bool rows =
            RowInserter(*m_db,
                        "INSERT INTO plays (user_id, track_id, station, reported, at, origin, "
                        "login, request)",
                        8)
                .onConflict("ON CONFLICT DO NOTHING RETURNING track_id, reported")
                .eachReturned([&](Query& q) {
                    // Column 0 is the track and column 1 is 1 for a played track and 0 for a
                    // chosen one. If track 7 comes back once as chosen and once as played, its
                    // entry is {1, 1}, and a third report left out as a duplicate changes nothing.
                    auto& track = perTrack[static_cast<int32_t>(q.integer(0))];
                    (q.integer(1) ? track.second : track.first) += 1;
                    (q.integer(1) ? played : chosen) += 1;
                })
                .insert(plays,
                        [&](Query& q, const Report* r) {
                            q.bind(r->userId).bind(r->subject).bind(r->station);
                            // Chosen and played reports share this table; the flag keeps them
                            // apart and is part of the unique key, so one request may store one of
                            // each.
                            q.bind(int64_t{r->kind == Kind::Played}).bind(when(*r));
                            bindKey(q, r->key);
                        }) &&
            RowInserter(*m_db,
                        "INSERT INTO usage (user_id, station, minutes, at, origin, login, request)",
                        7)
                .onConflict("ON CONFLICT DO NOTHING")
                .insert(usage,
                        [&](Query& q, const Report* r) {
                            q.bind(r->userId).bind(r->station).bind(r->minutes).bind(when(*r));
                            bindKey(q, r->key);
                        }) &&
            RowInserter(
                *m_db, "INSERT INTO artist_visits (user_id, artist_id, at, origin, login, request)",
                6)
                .onConflict("ON CONFLICT DO NOTHING RETURNING artist_id")
                .eachReturned([&](Query& q) { ++perArtist[static_cast<int32_t>(q.integer(0))]; })
                .insert(visits,
                        [&](Query& q, const Report* r) {
                            q.bind(r->userId).bind(r->subject).bind(when(*r));
                            bindKey(q, r->key);
                        }) &&
            RowInserter(
                *m_db, "INSERT INTO banner_clicks (user_id, banner_id, at, origin, login, request)",
                6)
                .onConflict("ON CONFLICT DO NOTHING")
                .insert(clicks,
                        [&](Query& q, const Report* r) {
                            q.bind(r->userId).bind(r->subject).bind(when(*r));
                            bindKey(q, r->key);
                        }) &&
            RowInserter(*m_db,
                        "INSERT INTO shop_visits (user_id, artist_id, track_id, station, at)", 5)
                .insert(shops, [&](Query& q, const Report* r) {
                    // This table has no key columns, so no key is bound and each visit becomes a
                    // row.
                    q.bind(r->userId).bind(r->subject).bind(r->track).bind(r->station);
                    q.bind(when(*r));
                });
        if (!rows)
            return false;
        // Copied into vectors because RowInserter reaches rows by index. The maps have already
        // joined equal ids, which matters: PostgreSQL refuses an upsert that would touch the same
        // row twice in one statement.
        const std::vector<std::pair<int32_t, std::pair<int64_t, int64_t>>> tracks(perTrack.begin(),
                                                                                  perTrack.end());
        const std::vector<std::pair<int32_t, int64_t>> artists(perArtist.begin(), perArtist.end());
        // A total that did not move is left out, so a batch of usage reports alone writes no
        // counters. The order is fixed, chosen before played.
        std::vector<std::pair<std::string, int64_t>> totals;
        if (chosen)
            totals.emplace_back("chosen", chosen);
        if (played)
            totals.emplace_back("played", played);
        // A first count inserts the row and later ones add to it: a stored 10 with 3 new plays
        // becomes 13. The addition is done by the database, so instances writing at once do not
        // overwrite each other's sums.
        return RowInserter(*m_db, "INSERT INTO track_counts (track_id, chosen, played)", 3)
                   .onConflict("ON CONFLICT (track_id) DO UPDATE SET chosen = track_counts.chosen "
                               "+ excluded.chosen, played = track_counts.played + excluded.played")
                   .insert(tracks,
                           [](Query& q, const auto& t) {
                               q.bind(t.first).bind(t.second.first).bind(t.second.second);
                           }) &&
               RowInserter(*m_db, "INSERT INTO artist_counts (artist_id, visits)", 2)
                   .onConflict("ON CONFLICT (artist_id) DO UPDATE SET visits = "
                               "artist_counts.visits + excluded.visits")
                   .insert(artists,
                           [](Query& q, const auto& a) { q.bind(a.first).bind(a.second); }) &&
               RowInserter(*m_db, "INSERT INTO totals (name, value)", 2)
                   .onConflict("ON CONFLICT (name) DO UPDATE SET value = totals.value + "
                               "excluded.value")
                   .insert(totals, [](Query& q, const auto& t) { q.bind(t.first).bind(t.second); });
    });
}

// Moves raw reports older than `before` into the daily tables. `more` is set when some table had
// more rows than one call takes, and the caller should then call again. The running counters are
// left alone, so play and visit counts do not change.
bool Store::rollUp(int64_t before, bool& more)
{
    constexpr int64_t kDay = 86400;
    constexpr int64_t kRowsPerCall = 200000;
    // Cut down to the start of a UTC day: 200000 / 86400 is 2, so the cutoff is 172800. Rows of
    // the day that `before` falls in stay raw.
    const int64_t cutoff = before / kDay * kDay;
    // Ties a raw table to the statement that sums it by day. `at / 86400 * 86400` is integer
    // division in both engines, so 90000 becomes 86400. A day rolled up over several calls adds up
    // through ON CONFLICT.
    struct Table
    {
        const char* raw;
        const char* rollUp; // ? : the end of the rows taken
    };
    // The rows of one call end at a time found first, so that a long backlog is
    // rolled up in transactions of a bounded size, oldest first.
    static const Table tables[] = {
        {"plays", "INSERT INTO plays_daily (day, track_id, station, reported, count) SELECT at / "
                  "86400 * 86400, track_id, station, reported, COUNT(*) FROM plays WHERE at < ? "
                  "GROUP BY 1, 2, 3, 4 ON CONFLICT (day, track_id, station, reported) DO UPDATE "
                  "SET count = plays_daily.count + excluded.count"},
        {"usage", "INSERT INTO usage_daily (day, station, minutes, count) SELECT at / 86400 * "
                  "86400, station, SUM(minutes), COUNT(*) FROM usage WHERE at < ? GROUP BY 1, 2 ON "
                  "CONFLICT (day, station) DO UPDATE SET minutes = usage_daily.minutes + "
                  "excluded.minutes, count = usage_daily.count + excluded.count"},
        {"artist_visits",
         "INSERT INTO artist_visits_daily (day, artist_id, count) SELECT at / 86400 * 86400, "
         "artist_id, COUNT(*) FROM artist_visits WHERE at < ? GROUP BY 1, 2 ON CONFLICT (day, "
         "artist_id) DO UPDATE SET count = artist_visits_daily.count + excluded.count"},
        {"banner_clicks",
         "INSERT INTO banner_clicks_daily (day, banner_id, count) SELECT at / 86400 * 86400, "
         "banner_id, COUNT(*) FROM banner_clicks WHERE at < ? GROUP BY 1, 2 ON CONFLICT (day, "
         "banner_id) DO UPDATE SET count = banner_clicks_daily.count + excluded.count"},
        {"shop_visits",
         "INSERT INTO shop_visits_daily (day, artist_id, track_id, count) SELECT at / 86400 * "
         "86400, artist_id, track_id, COUNT(*) FROM shop_visits WHERE at < ? GROUP BY 1, 2, 3 ON "
         "CONFLICT (day, artist_id, track_id) DO UPDATE SET count = shop_visits_daily.count + "
         "excluded.count"},
    };
    std::lock_guard lock(m_mutex);
    // Set here for the case that the transaction does not even begin, and again inside for a
    // repeated run.
    more = false;
    return transaction("rolling up old reports", [&] {
        more = false;
        for (const Table& t : tables) {
            // The end of this call's rows: a whole second, so that no second is split.
            int64_t end = cutoff;
            {
                // Skips the oldest 200000 rows and reads the time of the next one, if there is
                // one. No row means that all the old rows fit into this call.
                Query q(*m_db, std::string("SELECT at FROM ") + t.raw +
                                   " WHERE at < ? ORDER BY at LIMIT 1 OFFSET ?");
                q.bind(cutoff).bind(kRowsPerCall);
                // If that row has time 1000, the end becomes 1001 and all rows up to and including
                // that second are taken, so a call may take somewhat more than the limit. When the
                // end would reach the cutoff anyway, nothing is left over and `more` stays as it
                // is.
                if (q.step() && q.integer(0) + 1 < cutoff) {
                    end = q.integer(0) + 1;
                    more = true;
                }
                if (q.failed())
                    return false;
            }
            Query rolled(*m_db, t.rollUp);
            rolled.bind(end);
            rolled.step();
            if (rolled.failed())
                return false;
            // Uses the same end as the sum above and the same transaction, so a failure between
            // the two leaves the raw rows in place and the daily counts unchanged.
            Query gone(*m_db, std::string("DELETE FROM ") + t.raw + " WHERE at < ?");
            gone.bind(end);
            gone.step();
            if (gone.failed())
                return false;
        }
        return true;
    });
}

// A single report sent through addReports(), so that the counters move with it just as in a batch.
// The other single-report calls below do the same.
bool Store::addPlay(int32_t userId, int32_t trackId, const std::string& station, bool reported)
{
    Report r;
    r.kind = reported ? Report::Kind::Played : Report::Kind::Chosen;
    r.userId = userId;
    r.subject = trackId;
    r.station = station;
    return addReports({r});
}

// Reads the counter row, so the cost does not grow with the number of plays and rolled-up plays
// stay included. Chosen tracks are not counted here.
Fetched<int> Store::playCount(int32_t trackId)
{
    std::lock_guard lock(m_mutex);
    std::optional<int> count;
    const bool answered = attempt("counting plays", Retry::Safe, [&] {
        Query s(*m_db, "SELECT played FROM track_counts WHERE track_id = ?");
        s.bind(trackId);
        // No row means that nothing was played yet and gives 0, so a caller gets a number or a
        // failure, never none.
        count = s.step() ? static_cast<int>(s.integer(0)) : 0;
        return !s.failed();
    });
    return answer(answered, count);
}

bool Store::addUsage(int32_t userId, const std::string& station, int32_t minutes)
{
    Report r;
    r.kind = Report::Kind::Usage;
    r.userId = userId;
    r.station = station;
    r.minutes = minutes;
    return addReports({r});
}

bool Store::addArtistVisit(int32_t userId, int32_t artistId)
{
    Report r;
    r.kind = Report::Kind::ArtistVisit;
    r.userId = userId;
    // The report's subject is whatever its kind is about: the artist here, the track for a play,
    // the banner for a click.
    r.subject = artistId;
    return addReports({r});
}

// Works like playCount(): a counter row, with 0 for an artist nobody has visited.
Fetched<int> Store::artistVisits(int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    std::optional<int> count;
    const bool answered = attempt("counting artist visits", Retry::Safe, [&] {
        Query s(*m_db, "SELECT visits FROM artist_counts WHERE artist_id = ?");
        s.bind(artistId);
        count = s.step() ? static_cast<int>(s.integer(0)) : 0;
        return !s.failed();
    });
    return answer(answered, count);
}

// Runs a query whose first column is an id and whose second is a count. Ids without a counter row
// are missing from the map, so a caller has to read a missing entry as 0.
Fetched<std::map<int32_t, int64_t>> Store::countsBy(const char* what, const char* sql)
{
    std::lock_guard lock(m_mutex);
    std::optional<std::map<int32_t, int64_t>> out;
    const bool answered = attempt(what, Retry::Safe, [&] {
        out.emplace();
        Query s(*m_db, sql);
        while (s.step())
            (*out)[static_cast<int32_t>(s.integer(0))] = s.integer(1);
        return !s.failed();
    });
    return answer(answered, out);
}

Fetched<std::map<int32_t, int64_t>> Store::playCounts()
{
    // A track that was chosen but not yet played is in the map with 0.
    return countsBy("reading the play counts", "SELECT track_id, played FROM track_counts");
}

Fetched<std::map<int32_t, int64_t>> Store::artistVisitCounts()
{
    return countsBy("reading the artist visits", "SELECT artist_id, visits FROM artist_counts");
}

bool Store::addBannerClick(int32_t userId, int32_t bannerId)
{
    Report r;
    r.kind = Report::Kind::BannerClick;
    r.userId = userId;
    r.subject = bannerId;
    return addReports({r});
}

bool Store::addShopVisit(int32_t userId, int32_t artistId, int32_t trackId,
                         const std::string& station)
{
    Report r;
    r.kind = Report::Kind::ShopVisit;
    r.userId = userId;
    // A shop visit names two things, so the artist goes into subject and the track into its own
    // field.
    r.subject = artistId;
    r.track = trackId;
    r.station = station;
    return addReports({r});
}

// Creates or replaces the user's one publication. The result is its id, none when another user
// holds the name, or a failure. The name check, the row and the tracks are one transaction, so no
// reader finds a new name with the old tracks.
Fetched<int32_t> Store::publish(int32_t userId, const std::string& name, const std::string& genre,
                                const std::string& comments,
                                const std::vector<std::pair<int32_t, int>>& tracks)
{
    std::lock_guard lock(m_mutex);
    std::optional<int32_t> id;
    const bool answered = transaction("a publication", [&] {
        id.reset();
        {
            // Compared without regard to case, as the unique rule is. Finding the user's own row
            // is no obstacle, so a station can be published again or have its name's case changed.
            Query s(*m_db, "SELECT user_id FROM publications WHERE lower(name) = lower(?)");
            s.bind(name);
            const bool row = s.step();
            if (s.failed())
                return false;
            if (row && s.integer(0) != userId)
                return true; // taken: nothing written, none answered
        }
        {
            // The conflict is on user_id, so publishing again updates the existing row, and the id
            // stays the same even under a new name. Players tuned to the station by id can still
            // find it.
            Query s(*m_db,
                    "INSERT INTO publications (user_id, name, genre, comments, updated) VALUES "
                    "(?, ?, ?, ?, ?) ON CONFLICT (user_id) DO UPDATE SET name = excluded.name, "
                    "genre = excluded.genre, comments = excluded.comments, updated = "
                    "excluded.updated RETURNING id");
            s.bind(userId).bind(name).bind(genre).bind(comments).bind(now());
            // This statement returns a row whether it inserts or updates, so no row means that it
            // failed.
            if (!s.step())
                return false;
            id = static_cast<int32_t>(s.integer(0));
            // Runs the statement to its end, so that an error coming after the row is seen before
            // the tracks are written.
            while (s.step()) {
            }
            if (s.failed())
                return false;
        }
        {
            // Positions start again at 0 below, and the primary key of publication and position
            // would clash with the tracks of the earlier version.
            Query s(*m_db, "DELETE FROM publication_tracks WHERE publication_id = ?");
            s.bind(*id);
            s.step();
            if (s.failed())
                return false;
        }
        // Stores the order of the list, which loadPublicationTracks() and publications() use to
        // give the tracks back in the same order.
        int position = 0;
        for (const auto& [track, weight] : tracks) {
            Query s(*m_db,
                    "INSERT INTO publication_tracks (publication_id, position, track_id, weight) "
                    "VALUES (?, ?, ?, ?)");
            s.bind(*id).bind(position++).bind(track).bind(weight);
            s.step();
            if (s.failed())
                return false;
        }
        return true;
    });
    return answer(answered, id);
}

// Takes a user's station off the air. A user without one is no error: nothing is deleted and the
// answer is true.
bool Store::withdraw(int32_t userId)
{
    std::lock_guard lock(m_mutex);
    return transaction("withdrawing a publication", [&] {
        {
            // The tracks go first, because they are found through the publication's row.
            Query s(*m_db, "DELETE FROM publication_tracks WHERE publication_id IN (SELECT id "
                           "FROM publications WHERE user_id = ?)");
            s.bind(userId);
            s.step();
            if (s.failed())
                return false;
        }
        Query s(*m_db, "DELETE FROM publications WHERE user_id = ?");
        s.bind(userId);
        s.step();
        return !s.failed();
    });
}

// The common lookup by name or by id; the caller already holds m_mutex. The condition has one
// placeholder, filled with the text, or with the number when the text is empty.
Fetched<Publication> Store::publicationWhere(const char* where, const std::string& text,
                                             int64_t number)
{
    std::string sql = std::string("SELECT p.id, p.user_id, COALESCE(u.name, ''), p.name, p.genre, "
                                  "p.comments FROM publications p LEFT JOIN users u ON u.id = "
                                  "p.user_id WHERE ") +
                      where;
    std::optional<Publication> found;
    const bool answered = attempt("reading a publication", Retry::Safe, [&] {
        found.reset();
        Query s(*m_db, sql);
        if (text.empty())
            s.bind(number);
        else
            s.bind(text);
        // No row ends the read: answered with nothing found, or failed.
        if (!s.step())
            return !s.failed();
        found = Publication{static_cast<int32_t>(s.integer(0)),
                            static_cast<int32_t>(s.integer(1)),
                            s.text(2),
                            s.text(3),
                            s.text(4),
                            s.text(5),
                            {}};
        // The tracks belong to the answer, so if they cannot be read the whole lookup fails; a
        // station is never handed out with part of its tracks.
        return loadPublicationTracks(*found);
    });
    return answer(answered, found);
}

bool Store::loadPublicationTracks(Publication& p)
{
    // Filled from scratch, in the order of the stored positions. It takes no lock, as its caller
    // holds m_mutex.
    p.tracks.clear();
    Query s(*m_db, "SELECT track_id, weight FROM publication_tracks WHERE publication_id = ? ORDER "
                   "BY position");
    s.bind(p.id);
    while (s.step())
        p.tracks.emplace_back(static_cast<int32_t>(s.integer(0)), static_cast<int>(s.integer(1)));
    return !s.failed();
}

Fetched<Publication> Store::publicationByName(const std::string& name)
{
    // An empty text would make publicationWhere() bind the number instead, so an empty name is
    // answered here as not found.
    if (name.empty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return publicationWhere("lower(p.name) = lower(?)", name, 0);
}

Fetched<Publication> Store::publicationById(int32_t id)
{
    std::lock_guard lock(m_mutex);
    return publicationWhere("p.id = ?", {}, id);
}

// Gives the publications ordered by name, each with its tracks. None at all is an empty list, not
// a missing value.
Fetched<std::vector<Publication>> Store::publications()
{
    std::lock_guard lock(m_mutex);
    std::optional<std::vector<Publication>> out;
    const bool answered = attempt("reading the publications", Retry::Safe, [&] {
        out.emplace();
        Query s(*m_db, "SELECT p.id, p.user_id, COALESCE(u.name, ''), p.name, p.genre, "
                       "p.comments FROM publications p LEFT JOIN users u ON u.id = p.user_id "
                       "ORDER BY p.name");
        while (s.step())
            out->push_back(Publication{static_cast<int32_t>(s.integer(0)),
                                       static_cast<int32_t>(s.integer(1)),
                                       s.text(2),
                                       s.text(3),
                                       s.text(4),
                                       s.text(5),
                                       {}});
        if (s.failed())
            return false;
        // Every station's tracks in one read, not one read a station.
        std::map<int32_t, Publication*> byId;
        // The pointers into the vector hold because nothing is added to it after this.
        for (Publication& p : *out)
            byId[p.id] = &p;
        Query t(*m_db, "SELECT publication_id, track_id, weight FROM publication_tracks ORDER BY "
                       "publication_id, position");
        // Tracks of a publication that is not in the list are passed over; another instance may
        // have added it between the two reads.
        while (t.step())
            if (auto it = byId.find(static_cast<int32_t>(t.integer(0))); it != byId.end())
                it->second->tracks.emplace_back(static_cast<int32_t>(t.integer(1)),
                                                static_cast<int>(t.integer(2)));
        return !t.failed();
    });
    return answer(answered, out);
}

// Collects the overall figures. They are all there or the call fails: a single failed query makes
// the whole answer a failure.
Fetched<StoreCounts> Store::counts()
{
    std::lock_guard lock(m_mutex);
    std::optional<StoreCounts> c;
    const bool answered = attempt("counting", Retry::Safe, [&] {
        bool ok = true;
        // Runs a query that gives one number. A failure gives 0 for now and clears ok, and since
        // ok can only go from true to false, a later success does not hide it.
        auto one = [&](const char* sql) {
            Query s(*m_db, sql);
            const int n = s.step() ? static_cast<int>(s.integer(0)) : 0;
            ok = ok && !s.failed();
            return n;
        };
        c.emplace();
        c->users = one("SELECT COUNT(*) FROM users");
        // Taken from the running totals, because rollUp() deletes old rows from plays and counting
        // them would give too few. MAX always returns a row, and COALESCE turns its NULL into 0
        // when the total does not exist yet.
        c->chosen = one("SELECT COALESCE(MAX(value), 0) FROM totals WHERE name = 'chosen'");
        c->played = one("SELECT COALESCE(MAX(value), 0) FROM totals WHERE name = 'played'");
        c->ratings = one("SELECT COUNT(*) FROM ratings");
        c->reviews = one("SELECT COUNT(*) FROM reviews");
        c->publications = one("SELECT COUNT(*) FROM publications");
        return ok;
    });
    return answer(answered, c);
}

} // namespace velkari::server
