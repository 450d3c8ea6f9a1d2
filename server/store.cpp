/*
 * Keeps accounts, ratings, reviews, listening records, published stations and the numeric ids of
 * library keys in one SQL database. Store::open() connects, brings the schema up to date and loads
 * the rating totals before anyone gets the store; later calls each run short statements through
 * Query. Methods that touch the database hold m_mutex, since the engine is not thread-safe, and
 * the two private publication helpers rely on their caller holding it. Rating totals are also kept
 * in memory under m_ratingsMutex, so reading them does not wait for the database; where both locks
 * are needed, m_mutex is taken first.
 */
#include "store.h"

#include "sqlengine.h"

#include <ctime>
#include <stdexcept>

namespace velkari::server {

namespace {

// The largest signed 16-bit number: the service handles track ids as int16_t, so idFor() gives out
// nothing above it.
constexpr int32_t kMaxWireId = 32767;

// The upserts below depend on these keys: (user_id, track_id) allows one rating per user and
// track, and the unique user_id in publications allows one publication per user. NOCASE makes
// "Ann" and "ann" the same name, while the key columns compare exactly.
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

// The same tables and columns as the SQLite text, because the queries are shared. Times are BIGINT
// since INTEGER has 32 bits here, and the unique indexes on lower(name) take the place of NOCASE;
// lookups compare lower(name) to match them.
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

// Every change of the schema is a new entry, applied once, in order, at start; a
// store of an older version is brought up to date, never rebuilt.
struct Migration
{
    // Must rise from entry to entry. migrate() skips whatever is not above the highest recorded
    // version, so a lower number added later would not run on an existing store.
    int version;
    // Both texts must end in the same tables and columns, since the queries below are written once
    // for either database.
    const char* sqlite;
    const char* postgres;
};
const Migration kMigrations[] = {
    {1, kSqliteV1, kPostgresV1},
};

// Wall-clock time in whole seconds, as stored in the created, updated and at columns.
int64_t now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// One statement; parameters are bound by position, never spliced in.
class Query
{
public:
    // The engine must outlive the query. On SQLite a mistake in the SQL throws already here.
    Query(SqlEngine& db, const std::string& sql) : m_s(db.statement(sql)) {}
    // Returns the query for chaining. Calls fill the placeholders from left to right, so their
    // order must follow the SQL.
    Query& bind(int64_t v)
    {
        m_s->bind(v);
        return *this;
    }
    Query& bind(const std::string& v)
    {
        m_s->bind(v);
        return *this;
    }
    // False means either no more rows or an error; failed() tells which.
    bool step() { return m_s->step(); }
    bool failed() const { return m_s->failed(); }
    int64_t integer(int col) { return m_s->integer(col); }
    std::string text(int col) { return m_s->text(col); }

private:
    std::unique_ptr<SqlStatement> m_s;
};

// Reads the highest recorded version and applies the later entries, each in its own transaction.
// An error is thrown on to the caller after the transaction is rolled back and, on PostgreSQL, the
// lock is released.
void migrate(SqlEngine& db)
{
    const bool postgres = db.kind() == SqlEngine::Kind::Postgres;
    if (postgres) {
        // Instances starting together: one brings the schema up to date, the others wait.
        db.exec("SELECT pg_advisory_lock(3167)");
    } else {
        // The journal mode cannot change inside a transaction, so this comes before the first
        // BEGIN. WAL stays with the file, but the other two settings belong to the connection and
        // are needed at each open.
        db.exec(
            "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
    }
    try {
        db.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        int current = 0;
        {
            // COALESCE turns the NULL of an empty table into 0, so a new store runs the entries
            // from version 1 on. The block ends this query before a transaction begins.
            Query q(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
            if (q.step())
                current = static_cast<int>(q.integer(0));
        }
        for (const Migration& m : kMigrations) {
            if (m.version <= current)
                continue;
            // The schema change and its version row are committed together. Both databases can
            // roll back CREATE TABLE, so a failed entry leaves nothing behind and is tried again
            // at the next start.
            db.exec("BEGIN");
            try {
                db.exec(postgres ? m.postgres : m.sqlite);
                Query done(db, "INSERT INTO schema_migrations (version) VALUES (?)");
                done.bind(m.version);
                done.step();
                // An INSERT without RETURNING yields no row, so step() answers false even on
                // success and only failed() tells the two apart.
                if (done.failed())
                    throw std::runtime_error("cannot record schema version " +
                                             std::to_string(m.version));
                db.exec("COMMIT");
            } catch (...) {
                db.exec("ROLLBACK");
                throw;
            }
        }
    } catch (...) {
        if (postgres)
            db.exec("SELECT pg_advisory_unlock(3167)");
        throw;
    }
    if (postgres)
        db.exec("SELECT pg_advisory_unlock(3167)");
}

} // namespace

std::unique_ptr<Store> Store::open(const std::string& target, std::string& error)
{
    std::unique_ptr<SqlEngine> db = SqlEngine::open(target, error);
    if (!db)
        return nullptr;
    try {
        // Must come before the totals are loaded, because a new database has no ratings table
        // until then.
        migrate(*db);
        std::unique_ptr<Store> store(new Store(std::move(db)));
        store->refreshRatings();
        return store;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

Store::Store(std::unique_ptr<SqlEngine> db) : m_db(std::move(db)) {}

Store::~Store() = default;

// True for PostgreSQL, where other service instances may write to the same tables. Their ratings
// reach this one's totals only through refreshRatings().
bool Store::shared() const
{
    return m_db->kind() == SqlEngine::Kind::Postgres;
}

// Recounts the totals from the ratings table: ratings 3 and 5 for one track give a count of 2 and
// a sum of 8. The new map is built aside and swapped in at the end, so readers are held up only
// for the swap, and a failed query leaves the old totals in place.
void Store::refreshRatings()
{
    std::map<int32_t, RatingSummary> fresh;
    {
        std::lock_guard lock(m_mutex);
        Query s(*m_db, "SELECT track_id, COUNT(*), SUM(rating) FROM ratings GROUP BY track_id");
        while (s.step())
            fresh[static_cast<int32_t>(s.integer(0))] =
                RatingSummary{static_cast<int>(s.integer(1)), static_cast<int>(s.integer(2))};
        if (s.failed())
            return;
    }
    std::lock_guard lock(m_ratingsMutex);
    m_ratings = std::move(fresh);
}

// Finds the number that stands for a key, or stores the key and takes the new row's number. Null
// means a database error or an id beyond the 16-bit range. The same key keeps its id across
// restarts, because the row stays.
std::optional<int32_t> Store::idFor(const char* table, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // Table names come from this file only.
    const std::string select = std::string("SELECT id FROM ") + table + " WHERE key = ?";
    const auto existing = [&]() -> std::optional<int64_t> {
        Query s(*m_db, select);
        s.bind(key);
        if (s.step())
            return s.integer(0);
        return std::nullopt;
    };
    // Looking first matters on PostgreSQL: an INSERT draws a number from the sequence even when
    // the conflict clause then stores nothing, and only 32767 are usable.
    if (auto id = existing())
        return static_cast<int32_t>(*id);
    // Another instance on the same store may add the same key at the same moment:
    // the key is unique, so one insert wins and both read its id.
    const std::string insert = std::string("INSERT INTO ") + table +
                               " (key) VALUES (?) ON CONFLICT (key) DO NOTHING RETURNING id";
    std::optional<int64_t> id;
    {
        Query s(*m_db, insert);
        s.bind(key);
        // No row and no failure means the key already existed by the time of the insert; the
        // second lookup below then reads its id.
        if (s.step())
            id = s.integer(0);
        else if (s.failed())
            return std::nullopt;
    }
    if (!id)
        id = existing();
    if (!id)
        return std::nullopt;
    // 32767 is still handed out, 32768 is not. The new row is deleted again, or the lookup at the
    // top would return its oversized id next time.
    if (*id > kMaxWireId) {
        const std::string undo = std::string("DELETE FROM ") + table + " WHERE id = ?";
        Query d(*m_db, undo);
        d.bind(*id);
        d.step();
        return std::nullopt;
    }
    return static_cast<int32_t>(*id);
}

// This and the four methods below differ only in their table. Each table numbers its own rows, so
// track 5 and artist 5 have nothing to do with each other. A changed path or name is a new key and
// gets a new id.
std::optional<int32_t> Store::trackId(const std::string& path)
{
    return idFor("tracks", path);
}

std::optional<int32_t> Store::artistId(const std::string& name)
{
    return idFor("artists", name);
}

std::optional<int32_t> Store::albumId(const std::string& name)
{
    return idFor("albums", name);
}

std::optional<int32_t> Store::bannerId(const std::string& path)
{
    return idFor("banners", path);
}

std::optional<int32_t> Store::spotId(const std::string& path)
{
    return idFor("spots", path);
}

// Ignores case in the comparison but returns the name as it was registered. An unknown name and a
// failed query both give null.
std::optional<UserRecord> Store::userByName(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "SELECT id, name, password_hash FROM users WHERE lower(name) = lower(?)");
    s.bind(name);
    if (!s.step())
        return std::nullopt;
    return UserRecord{static_cast<int32_t>(s.integer(0)), s.text(1), s.text(2)};
}

std::optional<UserRecord> Store::userById(int32_t id)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "SELECT id, name, password_hash FROM users WHERE id = ?");
    s.bind(id);
    if (!s.step())
        return std::nullopt;
    return UserRecord{static_cast<int32_t>(s.integer(0)), s.text(1), s.text(2)};
}

// Leaves the check for a taken name to the unique index, so two instances cannot both create it.
// With "Ann" stored, inserting "ann" breaks the constraint, step() yields no row and the result is
// null.
std::optional<int32_t> Store::createUser(const NewUser& u)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "INSERT INTO users (name, password_hash, email, speed, age, music, zip, male, "
                   "mailings, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    // The ten values follow the column list above; the texts come first, then the two flags as 0
    // or 1, then the time.
    s.bind(u.name).bind(u.passwordHash).bind(u.email).bind(u.speed).bind(u.age).bind(u.music);
    s.bind(u.zip).bind(int64_t{u.male}).bind(int64_t{u.mailings}).bind(now());
    if (!s.step())
        return std::nullopt;
    return static_cast<int32_t>(s.integer(0));
}

// Null means no rating was found, which keeps it distinct from a stored rating of 0.
std::optional<int> Store::rating(int32_t userId, int32_t trackId)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "SELECT rating FROM ratings WHERE user_id = ? AND track_id = ?");
    s.bind(userId).bind(trackId);
    if (!s.step())
        return std::nullopt;
    return static_cast<int>(s.integer(0));
}

// Stores or replaces the rating and adjusts the track's total in memory instead of recounting. The
// old value is read first under the same lock, because the total needs the difference.
void Store::setRating(int32_t userId, int32_t trackId, int rating)
{
    std::lock_guard lock(m_mutex);
    std::optional<int> old;
    {
        Query s(*m_db, "SELECT rating FROM ratings WHERE user_id = ? AND track_id = ?");
        s.bind(userId).bind(trackId);
        if (s.step())
            old = static_cast<int>(s.integer(0));
    }
    Query s(*m_db, "INSERT INTO ratings (user_id, track_id, rating, updated) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (user_id, track_id) DO UPDATE SET rating = excluded.rating, "
                   "updated = excluded.updated");
    s.bind(userId).bind(trackId).bind(rating).bind(now());
    s.step();
    // Without a stored row the totals must stay as they were, or they would drift from the table.
    if (s.failed())
        return;
    std::lock_guard ratingsLock(m_ratingsMutex);
    RatingSummary& sum = m_ratings[trackId];
    // With a count of 2 and a sum of 8, changing a 3 to a 5 gives a sum of 10 and the same count;
    // a new rating of 4 instead gives 3 and 12.
    if (old) {
        sum.sum += rating - *old;
    } else {
        ++sum.count;
        sum.sum += rating;
    }
}

// Returns a copy, so the caller can go through it without holding the lock.
std::map<int32_t, RatingSummary> Store::ratingSummaries()
{
    std::lock_guard lock(m_ratingsMutex);
    return m_ratings;
}

RatingSummary Store::ratingSummary(int32_t trackId)
{
    std::lock_guard lock(m_ratingsMutex);
    // find() rather than [], so asking about an unrated track does not add an entry for it.
    auto it = m_ratings.find(trackId);
    return it == m_ratings.end() ? RatingSummary{} : it->second;
}

// The artist's id is stored beside the track's, which lets reviewsOfArtist() select on the review
// row alone. Each call adds a row; earlier reviews by the same user stay.
void Store::addReview(int32_t userId, int32_t trackId, int32_t artistId, int rating,
                      const std::string& subject, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "INSERT INTO reviews (user_id, track_id, artist_id, rating, subject, body, "
                   "created) VALUES (?, ?, ?, ?, ?, ?, ?)");
    s.bind(userId).bind(trackId).bind(artistId).bind(rating).bind(subject).bind(text).bind(now());
    s.step();
}

// Newest first, by descending id. The LEFT JOIN keeps a review whose user row is not found and
// gives it an empty name.
std::vector<Review> Store::reviewsOfArtist(int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "SELECT r.id, COALESCE(u.name, ''), r.track_id, r.artist_id, r.rating, "
                   "r.subject, r.body, r.created FROM reviews r LEFT JOIN users u ON u.id = "
                   "r.user_id WHERE r.artist_id = ? ORDER BY r.id DESC");
    s.bind(artistId);
    std::vector<Review> out;
    while (s.step())
        out.push_back(Review{static_cast<int32_t>(s.integer(0)), s.text(1),
                             static_cast<int32_t>(s.integer(2)), static_cast<int32_t>(s.integer(3)),
                             static_cast<int>(s.integer(4)), s.text(5), s.text(6), s.integer(7)});
    return out;
}

// The flag splits the rows in two: counts() shows false as chosen and true as played, and
// playCount() takes only the true ones.
void Store::addPlay(int32_t userId, int32_t trackId, const std::string& station, bool reported)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "INSERT INTO plays (user_id, track_id, station, reported, at) VALUES (?, ?, ?, "
                   "?, ?)");
    s.bind(userId).bind(trackId).bind(station).bind(int64_t{reported}).bind(now());
    s.step();
}

int Store::playCount(int32_t trackId)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "SELECT COUNT(*) FROM plays WHERE track_id = ? AND reported = 1");
    s.bind(trackId);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

// Appends a row for each report; minutes are not added to an earlier row.
void Store::addUsage(int32_t userId, const std::string& station, int32_t minutes)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "INSERT INTO usage (user_id, station, minutes, at) VALUES (?, ?, ?, ?)");
    s.bind(userId).bind(station).bind(minutes).bind(now());
    s.step();
}

// One row per visit, with no check for repeats, so artistVisits() counts visits and not distinct
// users.
void Store::addArtistVisit(int32_t userId, int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "INSERT INTO artist_visits (user_id, artist_id, at) VALUES (?, ?, ?)");
    s.bind(userId).bind(artistId).bind(now());
    s.step();
}

int Store::artistVisits(int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "SELECT COUNT(*) FROM artist_visits WHERE artist_id = ?");
    s.bind(artistId);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

void Store::addBannerClick(int32_t userId, int32_t bannerId)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "INSERT INTO banner_clicks (user_id, banner_id, at) VALUES (?, ?, ?)");
    s.bind(userId).bind(bannerId).bind(now());
    s.step();
}

// The station is kept as text, just as in plays and usage, while artist and track are ids from
// their own tables.
void Store::addShopVisit(int32_t userId, int32_t artistId, int32_t trackId,
                         const std::string& station)
{
    std::lock_guard lock(m_mutex);
    Query s(*m_db, "INSERT INTO shop_visits (user_id, artist_id, track_id, station, at) VALUES "
                   "(?, ?, ?, ?, ?)");
    s.bind(userId).bind(artistId).bind(trackId).bind(station).bind(now());
    s.step();
}

// Creates the user's one publication or replaces its texts and whole track list, returning its id.
// Null means that another user holds the name in some spelling of upper and lower case, or that
// the row could not be written.
std::optional<int32_t> Store::publish(int32_t userId, const std::string& name,
                                      const std::string& genre, const std::string& comments,
                                      const std::vector<std::pair<int32_t, int>>& tracks)
{
    std::lock_guard lock(m_mutex);
    {
        // A name already held by this same user is allowed, so republishing works. The check runs
        // before BEGIN, so returning here leaves no transaction open.
        Query s(*m_db, "SELECT user_id FROM publications WHERE lower(name) = lower(?)");
        s.bind(name);
        if (s.step() && s.integer(0) != userId)
            return std::nullopt;
    }
    m_db->exec("BEGIN");
    int64_t id = 0;
    {
        // On a second publication the conflict on user_id updates the existing row. Its id stays
        // the same, so publicationById() still finds it under the old number.
        Query s(*m_db, "INSERT INTO publications (user_id, name, genre, comments, updated) VALUES "
                       "(?, ?, ?, ?, ?) ON CONFLICT (user_id) DO UPDATE SET name = excluded.name, "
                       "genre = excluded.genre, comments = excluded.comments, updated = "
                       "excluded.updated RETURNING id");
        s.bind(userId).bind(name).bind(genre).bind(comments).bind(now());
        // No row means the write was refused, for instance because another instance took the name
        // after the check above. The transaction must be closed before leaving, or the next BEGIN
        // would fall inside it.
        if (!s.step()) {
            m_db->exec("ROLLBACK");
            return std::nullopt;
        }
        id = s.integer(0);
        // Steps past the single returned row so that the statement is finished before the next one
        // runs.
        while (s.step()) {
        }
    }
    {
        // The old list goes first: positions start again at 0 and would collide with the primary
        // key, and a shorter list would keep the tail of the longer one.
        Query s(*m_db, "DELETE FROM publication_tracks WHERE publication_id = ?");
        s.bind(id);
        s.step();
    }
    int position = 0;
    for (const auto& [track, weight] : tracks) {
        Query s(*m_db,
                "INSERT INTO publication_tracks (publication_id, position, track_id, weight) "
                "VALUES (?, ?, ?, ?)");
        // Three tracks get positions 0, 1 and 2, which loadPublicationTracks() sorts by. The key
        // holds the position and not the track, so a track may appear twice.
        s.bind(id).bind(position++).bind(track).bind(weight);
        s.step();
    }
    m_db->exec("COMMIT");
    return static_cast<int32_t>(id);
}

// Without a publication both deletes match nothing and the call has no effect. The transaction
// keeps other instances from seeing a publication whose tracks are already gone.
void Store::withdraw(int32_t userId)
{
    std::lock_guard lock(m_mutex);
    m_db->exec("BEGIN");
    {
        // Runs before the publication is deleted, because the subquery finds the tracks through
        // that row.
        Query s(*m_db, "DELETE FROM publication_tracks WHERE publication_id IN (SELECT id FROM "
                       "publications WHERE user_id = ?)");
        s.bind(userId);
        s.step();
    }
    {
        Query s(*m_db, "DELETE FROM publications WHERE user_id = ?");
        s.bind(userId);
        s.step();
    }
    m_db->exec("COMMIT");
}

// Joins the condition into the SQL, so it must be a fixed text from this file with exactly one
// placeholder; the value itself is bound. The caller must hold m_mutex.
std::optional<Publication> Store::publicationWhere(const char* where, const std::string& text,
                                                   int64_t number)
{
    std::string sql = std::string("SELECT p.id, p.user_id, COALESCE(u.name, ''), p.name, p.genre, "
                                  "p.comments FROM publications p LEFT JOIN users u ON u.id = "
                                  "p.user_id WHERE ") +
                      where;
    Query s(*m_db, sql);
    // Empty text selects the number, so a caller searching by text must rule out an empty one
    // first, as publicationByName() does.
    if (text.empty())
        s.bind(number);
    else
        s.bind(text);
    if (!s.step())
        return std::nullopt;
    Publication p{static_cast<int32_t>(s.integer(0)),
                  static_cast<int32_t>(s.integer(1)),
                  s.text(2),
                  s.text(3),
                  s.text(4),
                  s.text(5),
                  {}};
    loadPublicationTracks(p);
    return p;
}

// Appends in playing order, so p must come with its id set and an empty track list. The caller
// must hold m_mutex.
void Store::loadPublicationTracks(Publication& p)
{
    Query s(*m_db, "SELECT track_id, weight FROM publication_tracks WHERE publication_id = ? ORDER "
                   "BY position");
    s.bind(p.id);
    while (s.step())
        p.tracks.emplace_back(static_cast<int32_t>(s.integer(0)), static_cast<int>(s.integer(1)));
}

std::optional<Publication> Store::publicationByName(const std::string& name)
{
    // An empty name would make publicationWhere() bind the number 0 in place of the text.
    if (name.empty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return publicationWhere("lower(p.name) = lower(?)", name, 0);
}

std::optional<Publication> Store::publicationById(int32_t id)
{
    std::lock_guard lock(m_mutex);
    // The empty text makes the helper bind the id.
    return publicationWhere("p.id = ?", {}, id);
}

// One query for the list, then one more per publication for its tracks, all under a single lock so
// that no other call on this store changes them in between. A publication without tracks is still
// listed.
std::vector<Publication> Store::publications()
{
    std::lock_guard lock(m_mutex);
    std::vector<Publication> out;
    Query s(*m_db, "SELECT p.id, p.user_id, COALESCE(u.name, ''), p.name, p.genre, p.comments FROM "
                   "publications p LEFT JOIN users u ON u.id = p.user_id ORDER BY p.name");
    while (s.step())
        out.push_back(Publication{static_cast<int32_t>(s.integer(0)),
                                  static_cast<int32_t>(s.integer(1)),
                                  s.text(2),
                                  s.text(3),
                                  s.text(4),
                                  s.text(5),
                                  {}});
    for (Publication& p : out)
        loadPublicationTracks(p);
    return out;
}

StoreCounts Store::counts()
{
    std::lock_guard lock(m_mutex);
    // Each count is a query of its own, and a failed one gives 0 instead of stopping the rest.
    auto one = [&](const char* sql) {
        Query s(*m_db, sql);
        return s.step() ? static_cast<int>(s.integer(0)) : 0;
    };
    StoreCounts c;
    c.users = one("SELECT COUNT(*) FROM users");
    // Chosen and played are the two halves of the plays table, so together they make up its row
    // count.
    c.chosen = one("SELECT COUNT(*) FROM plays WHERE reported = 0");
    c.played = one("SELECT COUNT(*) FROM plays WHERE reported = 1");
    c.ratings = one("SELECT COUNT(*) FROM ratings");
    c.reviews = one("SELECT COUNT(*) FROM reviews");
    c.publications = one("SELECT COUNT(*) FROM publications");
    return c;
}

} // namespace velkari::server
