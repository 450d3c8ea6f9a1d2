#pragma once
// The service's memory: accounts, the ids it hands out for tracks, artists and
// albums, and everything listeners report (ratings, reviews, plays, usage, page
// visits, banner clicks, MyStation publications). A SQLite file, or a PostgreSQL
// database that several service instances share; the schema is brought up to date
// at open; every statement has bound parameters. Safe to call from any thread:
// calls are serialised on one connection.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velkari::server {

class SqlEngine;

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

    // Stable ids: the same path or name always gets the same id. Null when the
    // id space of the wire (1 to 32767) is used up.
    std::optional<int32_t> trackId(const std::string& path);
    std::optional<int32_t> artistId(const std::string& name);
    std::optional<int32_t> albumId(const std::string& name);
    std::optional<int32_t> bannerId(const std::string& path);
    std::optional<int32_t> spotId(const std::string& path);

    // Names compare without regard to letter case.
    std::optional<UserRecord> userByName(const std::string& name);
    std::optional<UserRecord> userById(int32_t id);
    // Null when the name is taken.
    std::optional<int32_t> createUser(const NewUser& user);

    std::optional<int> rating(int32_t userId, int32_t trackId);
    void setRating(int32_t userId, int32_t trackId, int rating);
    std::map<int32_t, RatingSummary> ratingSummaries();
    RatingSummary ratingSummary(int32_t trackId);

    void addReview(int32_t userId, int32_t trackId, int32_t artistId, int rating,
                   const std::string& subject, const std::string& text);
    std::vector<Review> reviewsOfArtist(int32_t artistId);

    void addPlay(int32_t userId, int32_t trackId, const std::string& station, bool reported);
    int playCount(int32_t trackId);
    void addUsage(int32_t userId, const std::string& station, int32_t minutes);
    void addArtistVisit(int32_t userId, int32_t artistId);
    int artistVisits(int32_t artistId);
    void addBannerClick(int32_t userId, int32_t bannerId);
    void addShopVisit(int32_t userId, int32_t artistId, int32_t trackId,
                      const std::string& station);

    // Creates or replaces the user's one publication; null when another user holds
    // the name (the caller reports who).
    std::optional<int32_t> publish(int32_t userId, const std::string& name,
                                   const std::string& genre, const std::string& comments,
                                   const std::vector<std::pair<int32_t, int>>& tracks);
    void withdraw(int32_t userId);
    std::optional<Publication> publicationByName(const std::string& name);
    std::optional<Publication> publicationById(int32_t id);
    std::vector<Publication> publications();

    StoreCounts counts();

    // Whether other service instances may write to this store too (PostgreSQL).
    bool shared() const;
    // Reads the rating summaries again: on a shared store, other instances' ratings
    // arrive this way. ratingSummaries() and ratingSummary() never wait on the
    // database.
    void refreshRatings();

private:
    explicit Store(std::unique_ptr<SqlEngine> db);
    std::optional<int32_t> idFor(const char* table, const std::string& key);
    std::optional<Publication> publicationWhere(const char* where, const std::string& text,
                                                int64_t number);
    void loadPublicationTracks(Publication& p);

    std::mutex m_mutex;
    std::unique_ptr<SqlEngine> m_db;
    // Kept in step with the ratings table, behind a lock of its own: the loop reads
    // it while the database may be busy with another thread's statement.
    mutable std::mutex m_ratingsMutex;
    std::map<int32_t, RatingSummary> m_ratings;
};

} // namespace velkari::server
