#include "store.h"

#include <ctime>
#include <sqlite3.h>
#include <stdexcept>

namespace velkari::server {

namespace {

constexpr int32_t kMaxWireId = 32767;

const char* const kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA foreign_keys = ON;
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

int64_t now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// One prepared statement; parameters are bound by position, never spliced in.
class Stmt
{
public:
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int64_t v)
    {
        sqlite3_bind_int64(m_stmt, ++m_index, v);
        return *this;
    }
    Stmt& bind(const std::string& v)
    {
        sqlite3_bind_text(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there; a constraint failure answers false and sets failed().
    bool step()
    {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_failed = true;
        return false;
    }
    bool failed() const { return m_failed; }
    int64_t integer(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col)
    {
        const unsigned char* t = sqlite3_column_text(m_stmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
    bool m_failed = false;
};

void exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

} // namespace

std::unique_ptr<Store> Store::open(const std::string& path, std::string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    try {
        exec(db, kSchema);
        std::unique_ptr<Store> store(new Store(db));
        Stmt s(db, "SELECT track_id, COUNT(*), SUM(rating) FROM ratings GROUP BY track_id");
        while (s.step())
            store->m_ratings[static_cast<int32_t>(s.integer(0))] =
                RatingSummary{static_cast<int>(s.integer(1)), static_cast<int>(s.integer(2))};
        return store;
    } catch (const std::exception& e) {
        error = e.what();
        sqlite3_close(db);
        return nullptr;
    }
}

Store::Store(sqlite3* db) : m_db(db) {}

Store::~Store()
{
    sqlite3_close(m_db);
}

std::optional<int32_t> Store::idFor(const char* table, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // Table names come from this file only.
    std::string select = std::string("SELECT id FROM ") + table + " WHERE key = ?";
    {
        Stmt s(m_db, select.c_str());
        s.bind(key);
        if (s.step())
            return static_cast<int32_t>(s.integer(0));
    }
    std::string insert = std::string("INSERT INTO ") + table + " (key) VALUES (?)";
    Stmt s(m_db, insert.c_str());
    s.bind(key);
    s.step();
    int64_t id = sqlite3_last_insert_rowid(m_db);
    if (s.failed() || id > kMaxWireId) {
        if (!s.failed()) {
            std::string undo = std::string("DELETE FROM ") + table + " WHERE id = ?";
            Stmt d(m_db, undo.c_str());
            d.bind(id);
            d.step();
        }
        return std::nullopt;
    }
    return static_cast<int32_t>(id);
}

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

std::optional<UserRecord> Store::userByName(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT id, name, password_hash FROM users WHERE name = ?");
    s.bind(name);
    if (!s.step())
        return std::nullopt;
    return UserRecord{static_cast<int32_t>(s.integer(0)), s.text(1), s.text(2)};
}

std::optional<UserRecord> Store::userById(int32_t id)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT id, name, password_hash FROM users WHERE id = ?");
    s.bind(id);
    if (!s.step())
        return std::nullopt;
    return UserRecord{static_cast<int32_t>(s.integer(0)), s.text(1), s.text(2)};
}

std::optional<int32_t> Store::createUser(const NewUser& u)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO users (name, password_hash, email, speed, age, music, zip, male, "
                 "mailings, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(u.name).bind(u.passwordHash).bind(u.email).bind(u.speed).bind(u.age).bind(u.music);
    s.bind(u.zip).bind(int64_t{u.male}).bind(int64_t{u.mailings}).bind(now());
    s.step();
    if (s.failed())
        return std::nullopt;
    return static_cast<int32_t>(sqlite3_last_insert_rowid(m_db));
}

std::optional<int> Store::rating(int32_t userId, int32_t trackId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT rating FROM ratings WHERE user_id = ? AND track_id = ?");
    s.bind(userId).bind(trackId);
    if (!s.step())
        return std::nullopt;
    return static_cast<int>(s.integer(0));
}

void Store::setRating(int32_t userId, int32_t trackId, int rating)
{
    std::lock_guard lock(m_mutex);
    std::optional<int> old;
    {
        Stmt s(m_db, "SELECT rating FROM ratings WHERE user_id = ? AND track_id = ?");
        s.bind(userId).bind(trackId);
        if (s.step())
            old = static_cast<int>(s.integer(0));
    }
    Stmt s(m_db, "INSERT INTO ratings (user_id, track_id, rating, updated) VALUES (?, ?, ?, ?) "
                 "ON CONFLICT (user_id, track_id) DO UPDATE SET rating = excluded.rating, "
                 "updated = excluded.updated");
    s.bind(userId).bind(trackId).bind(rating).bind(now());
    s.step();
    if (s.failed())
        return;
    RatingSummary& sum = m_ratings[trackId];
    if (old) {
        sum.sum += rating - *old;
    } else {
        ++sum.count;
        sum.sum += rating;
    }
}

std::map<int32_t, RatingSummary> Store::ratingSummaries()
{
    std::lock_guard lock(m_mutex);
    return m_ratings;
}

RatingSummary Store::ratingSummary(int32_t trackId)
{
    std::lock_guard lock(m_mutex);
    auto it = m_ratings.find(trackId);
    return it == m_ratings.end() ? RatingSummary{} : it->second;
}

void Store::addReview(int32_t userId, int32_t trackId, int32_t artistId, int rating,
                      const std::string& subject, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO reviews (user_id, track_id, artist_id, rating, subject, body, "
                 "created) VALUES (?, ?, ?, ?, ?, ?, ?)");
    s.bind(userId).bind(trackId).bind(artistId).bind(rating).bind(subject).bind(text).bind(now());
    s.step();
}

std::vector<Review> Store::reviewsOfArtist(int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT r.id, COALESCE(u.name, ''), r.track_id, r.artist_id, r.rating, "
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

void Store::addPlay(int32_t userId, int32_t trackId, const std::string& station, bool reported)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO plays (user_id, track_id, station, reported, at) VALUES (?, ?, ?, "
                 "?, ?)");
    s.bind(userId).bind(trackId).bind(station).bind(int64_t{reported}).bind(now());
    s.step();
}

int Store::playCount(int32_t trackId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT COUNT(*) FROM plays WHERE track_id = ? AND reported = 1");
    s.bind(trackId);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

void Store::addUsage(int32_t userId, const std::string& station, int32_t minutes)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO usage (user_id, station, minutes, at) VALUES (?, ?, ?, ?)");
    s.bind(userId).bind(station).bind(minutes).bind(now());
    s.step();
}

void Store::addArtistVisit(int32_t userId, int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO artist_visits (user_id, artist_id, at) VALUES (?, ?, ?)");
    s.bind(userId).bind(artistId).bind(now());
    s.step();
}

int Store::artistVisits(int32_t artistId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT COUNT(*) FROM artist_visits WHERE artist_id = ?");
    s.bind(artistId);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

void Store::addBannerClick(int32_t userId, int32_t bannerId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO banner_clicks (user_id, banner_id, at) VALUES (?, ?, ?)");
    s.bind(userId).bind(bannerId).bind(now());
    s.step();
}

void Store::addShopVisit(int32_t userId, int32_t artistId, int32_t trackId,
                         const std::string& station)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO shop_visits (user_id, artist_id, track_id, station, at) VALUES "
                 "(?, ?, ?, ?, ?)");
    s.bind(userId).bind(artistId).bind(trackId).bind(station).bind(now());
    s.step();
}

std::optional<int32_t> Store::publish(int32_t userId, const std::string& name,
                                      const std::string& genre, const std::string& comments,
                                      const std::vector<std::pair<int32_t, int>>& tracks)
{
    std::lock_guard lock(m_mutex);
    {
        Stmt s(m_db, "SELECT user_id FROM publications WHERE name = ?");
        s.bind(name);
        if (s.step() && s.integer(0) != userId)
            return std::nullopt;
    }
    exec(m_db, "BEGIN");
    int64_t id = 0;
    {
        Stmt s(m_db, "INSERT INTO publications (user_id, name, genre, comments, updated) VALUES "
                     "(?, ?, ?, ?, ?) ON CONFLICT (user_id) DO UPDATE SET name = excluded.name, "
                     "genre = excluded.genre, comments = excluded.comments, updated = "
                     "excluded.updated RETURNING id");
        s.bind(userId).bind(name).bind(genre).bind(comments).bind(now());
        if (!s.step()) {
            exec(m_db, "ROLLBACK");
            return std::nullopt;
        }
        id = s.integer(0);
        while (s.step()) {
        }
    }
    {
        Stmt s(m_db, "DELETE FROM publication_tracks WHERE publication_id = ?");
        s.bind(id);
        s.step();
    }
    int position = 0;
    for (const auto& [track, weight] : tracks) {
        Stmt s(m_db, "INSERT INTO publication_tracks (publication_id, position, track_id, weight) "
                     "VALUES (?, ?, ?, ?)");
        s.bind(id).bind(position++).bind(track).bind(weight);
        s.step();
    }
    exec(m_db, "COMMIT");
    return static_cast<int32_t>(id);
}

void Store::withdraw(int32_t userId)
{
    std::lock_guard lock(m_mutex);
    exec(m_db, "BEGIN");
    {
        Stmt s(m_db, "DELETE FROM publication_tracks WHERE publication_id IN (SELECT id FROM "
                     "publications WHERE user_id = ?)");
        s.bind(userId);
        s.step();
    }
    {
        Stmt s(m_db, "DELETE FROM publications WHERE user_id = ?");
        s.bind(userId);
        s.step();
    }
    exec(m_db, "COMMIT");
}

std::optional<Publication> Store::publicationWhere(const char* where, const std::string& text,
                                                   int64_t number)
{
    std::string sql = std::string("SELECT p.id, p.user_id, COALESCE(u.name, ''), p.name, p.genre, "
                                  "p.comments FROM publications p LEFT JOIN users u ON u.id = "
                                  "p.user_id WHERE ") +
                      where;
    Stmt s(m_db, sql.c_str());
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

void Store::loadPublicationTracks(Publication& p)
{
    Stmt s(m_db, "SELECT track_id, weight FROM publication_tracks WHERE publication_id = ? ORDER "
                 "BY position");
    s.bind(p.id);
    while (s.step())
        p.tracks.emplace_back(static_cast<int32_t>(s.integer(0)), static_cast<int>(s.integer(1)));
}

std::optional<Publication> Store::publicationByName(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return publicationWhere("p.name = ?", name, 0);
}

std::optional<Publication> Store::publicationById(int32_t id)
{
    std::lock_guard lock(m_mutex);
    return publicationWhere("p.id = ?", {}, id);
}

std::vector<Publication> Store::publications()
{
    std::lock_guard lock(m_mutex);
    std::vector<Publication> out;
    Stmt s(m_db, "SELECT p.id, p.user_id, COALESCE(u.name, ''), p.name, p.genre, p.comments FROM "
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
    auto one = [&](const char* sql) {
        Stmt s(m_db, sql);
        return s.step() ? static_cast<int>(s.integer(0)) : 0;
    };
    StoreCounts c;
    c.users = one("SELECT COUNT(*) FROM users");
    c.chosen = one("SELECT COUNT(*) FROM plays WHERE reported = 0");
    c.played = one("SELECT COUNT(*) FROM plays WHERE reported = 1");
    c.ratings = one("SELECT COUNT(*) FROM ratings");
    c.reviews = one("SELECT COUNT(*) FROM reviews");
    c.publications = one("SELECT COUNT(*) FROM publications");
    return c;
}

} // namespace velkari::server
