#pragma once
// The service's memory: accounts, the ids it hands out for tracks, artists and
// albums, and everything listeners report (ratings, reviews, plays, usage, page
// visits, banner clicks, MyStation publications). A SQLite file, or a PostgreSQL
// database that several service instances share; the schema is brought up to date
// at open; every statement has bound parameters. Safe to call from any thread:
// calls are serialised on one connection.
//
// Every call says what happened: a read is found, not found or failed (Fetched),
// a write stored or not (false). A connection the database closed is opened again
// and the call tried once more where that cannot do a thing twice.

#include "ports.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velkari::server {

class SqlEngine;
class Query;

// The answer of a read: a value, none, or failed() when the store could not
// answer at all (the database unreachable, a statement refused). Tests as true
// only when found, so a failure never reads as "there is none" by accident:
// callers that care ask failed() first.
template <class T> class Fetched
{
public:
    Fetched() = default;
    Fetched(std::nullopt_t) {}
    Fetched(T value) : m_value(std::move(value)) {}
    static Fetched failure()
    {
        Fetched f;
        f.m_failed = true;
        return f;
    }

    bool failed() const { return m_failed; }
    bool found() const { return m_value.has_value(); }
    explicit operator bool() const { return found(); }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    const std::optional<T>& value() const { return m_value; }
    T value_or(T fallback) const { return m_value.value_or(std::move(fallback)); }

    bool operator==(const Fetched&) const = default;
    bool operator==(const T& other) const { return m_value && *m_value == other; }
    bool operator==(const std::optional<T>& other) const { return !m_failed && m_value == other; }

private:
    std::optional<T> m_value;
    bool m_failed = false;
};

struct UserRecord
{
    int32_t id = 0;
    std::string name;
    std::string passwordHash;
};

struct NewUser
{
    std::string name, passwordHash, email, speed, age, music, zip;
    bool male = false;
    bool mailings = false;
};

struct RatingSummary
{
    int count = 0;
    int sum = 0;
};

struct Review
{
    int32_t id = 0;
    std::string userName;
    int32_t trackId = 0;
    int32_t artistId = 0;
    int rating = 0;
    std::string subject, text;
    int64_t created = 0;
};

struct Publication
{
    int32_t id = 0;
    int32_t userId = 0;
    std::string ownerName;
    std::string name, genre, comments;
    std::vector<std::pair<int32_t, int>> tracks; // track id, weight
};

// The player's request a row answers: the conversation (its address and the
// login's connection number, which outlive a move to another instance) and the
// number of the datagram that carried it. A row with a key is stored once however
// often it is written; request 0 is no key (the web's rows, rows from before keys).
struct RequestKey
{
    int64_t origin = 0;
    int32_t login = 0;
    int32_t request = 0;
};

// One thing a listener did that the store keeps: written in batches, never read
// one by one (the pages read the counters kept beside them).
struct Report
{
    enum class Kind : uint8_t
    {
        Chosen,      // a track chosen (subject: the track)
        Played,      // a chosen track heard for 30 s (subject: the track)
        Usage,       // minutes on a station
        ArtistVisit, // the artist's page asked for from the player (subject: the artist)
        BannerClick, // subject: the banner
        ShopVisit,   // subject: the artist, track: the record's track
    };
    Kind kind = Kind::Chosen;
    int32_t userId = 0;
    int32_t subject = 0;
    int32_t track = 0;
    int32_t minutes = 0;
    std::string station;
    int64_t at = 0; // when it happened; 0 is now
    RequestKey key;
};

struct StoreCounts
{
    int users = 0, chosen = 0, played = 0, ratings = 0, reviews = 0, publications = 0;
};

class Store
{
public:
    // Opens or creates the store and its tables: a SQLite file, or a
    // "postgresql://..." address. Null with a message on failure.
    static std::unique_ptr<Store> open(const std::string& target, std::string& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Stable ids: the same path or name always gets the same id. None when the
    // id space of the wire (1 to 32767) is used up.
    Fetched<int32_t> trackId(const std::string& path);
    Fetched<int32_t> artistId(const std::string& name);
    Fetched<int32_t> albumId(const std::string& name);
    Fetched<int32_t> bannerId(const std::string& path);
    Fetched<int32_t> spotId(const std::string& path);

    // Names compare without regard to letter case.
    Fetched<UserRecord> userByName(const std::string& name);
    Fetched<UserRecord> userById(int32_t id);
    // The new user's id; none when the name is taken.
    Fetched<int32_t> createUser(const NewUser& user);

    Fetched<int> rating(int32_t userId, int32_t trackId);
    [[nodiscard]] bool setRating(int32_t userId, int32_t trackId, int rating);
    std::map<int32_t, RatingSummary> ratingSummaries();
    RatingSummary ratingSummary(int32_t trackId);

    [[nodiscard]] bool addReview(int32_t userId, int32_t trackId, int32_t artistId, int rating,
                                 const std::string& subject, const std::string& text,
                                 const RequestKey& key = {});
    Fetched<std::vector<Review>> reviewsOfArtist(int32_t artistId);

    // Several reports in one transaction, with the counters they move; the
    // rows of each kind in one statement. A keyed row already stored is skipped
    // and moves no counter, so a batch written again stores nothing twice.
    [[nodiscard]] bool addReports(const std::vector<Report>& reports);
    // Rolls the reports from before `before` (seconds since the epoch, rounded
    // down to a day) up into daily counts and deletes their rows; the kept
    // counters stay as they are. Several hundred thousand rows a call at most:
    // false when it failed; call again while it answers true and says more.
    [[nodiscard]] bool rollUp(int64_t before, bool& more);
    // Whether the last write that failed may have been stored all the same (its
    // COMMIT went out and the connection was lost before the answer).
    bool lastFailureUncertain() const { return m_uncertain; }
    [[nodiscard]] bool addPlay(int32_t userId, int32_t trackId, const std::string& station,
                               bool reported);
    Fetched<int> playCount(int32_t trackId);
    [[nodiscard]] bool addUsage(int32_t userId, const std::string& station, int32_t minutes);
    [[nodiscard]] bool addArtistVisit(int32_t userId, int32_t artistId);
    Fetched<int> artistVisits(int32_t artistId);
    // Every track's played count and every artist's visits, from the kept counters.
    Fetched<std::map<int32_t, int64_t>> playCounts();
    Fetched<std::map<int32_t, int64_t>> artistVisitCounts();
    [[nodiscard]] bool addBannerClick(int32_t userId, int32_t bannerId);
    [[nodiscard]] bool addShopVisit(int32_t userId, int32_t artistId, int32_t trackId,
                                    const std::string& station);

    // Creates or replaces the user's one publication; none when another user holds
    // the name (the caller reports who).
    Fetched<int32_t> publish(int32_t userId, const std::string& name, const std::string& genre,
                             const std::string& comments,
                             const std::vector<std::pair<int32_t, int>>& tracks);
    [[nodiscard]] bool withdraw(int32_t userId);
    Fetched<Publication> publicationByName(const std::string& name);
    Fetched<Publication> publicationById(int32_t id);
    Fetched<std::vector<Publication>> publications();

    Fetched<StoreCounts> counts();

    // Whether other service instances may write to this store too (PostgreSQL).
    bool shared() const;
    // Reads the rating summaries again: on a shared store, other instances' ratings
    // arrive this way. ratingSummaries() and ratingSummary() never wait on the
    // database. False when the store could not answer (the old ones stay).
    bool refreshRatings();

    // Where the store says that it lost the database and found it again, or gave up.
    void setProblemLog(LogSink log);

private:
    explicit Store(std::unique_ptr<SqlEngine> db);
    // Runs work (true when the database answered) under the lock. When it failed
    // because the connection went away, the connection is opened again and, if
    // `again` allows it, the work runs once more. False when the store could not
    // answer; the failure is logged. `again` is read after the first try.
    enum class Retry
    {
        Safe,  // reads and writes that change nothing when done twice
        Never, // a write that may have been done although its answer was lost
    };
    bool attempt(const char* what, const Retry& again, const std::function<bool()>& work);
    // work inside BEGIN/COMMIT, rolled back on failure; tried once more whole when
    // the connection was lost before COMMIT went out.
    bool transaction(const char* what, const std::function<bool()>& work);
    void problem(const std::string& text);
    Fetched<int32_t> idFor(const char* table, const std::string& key);
    Fetched<UserRecord> userWhere(const char* where, const std::function<void(Query&)>& bind);
    Fetched<std::map<int32_t, int64_t>> countsBy(const char* what, const char* sql);
    Fetched<Publication> publicationWhere(const char* where, const std::string& text,
                                          int64_t number);
    bool loadPublicationTracks(Publication& p);

    std::mutex m_mutex;
    std::unique_ptr<SqlEngine> m_db;
    bool m_uncertain = false;
    std::mutex m_logMutex;
    LogSink m_problemLog;
    std::optional<std::chrono::steady_clock::time_point> m_lastProblem;
    uint64_t m_untoldProblems = 0;
    // Kept in step with the ratings table, behind a lock of its own: the loop reads
    // it while the database may be busy with another thread's statement.
    mutable std::mutex m_ratingsMutex;
    std::map<int32_t, RatingSummary> m_ratings;
};

} // namespace velkari::server
