#include "answerlosingproxy.h"
#include "fixtures.h"
#include "pagefacts.h"
#include "passwords.h"
#include "reportwriter.h"
#include "sqlengine.h"
#include "store.h"
#include "storetargets.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <thread>

namespace velkari::server {
namespace {

using namespace test;

// Every store test runs on both engines, SQLite and PostgreSQL.
class StoreTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        target = engineTarget(GetParam(), dir.path(), database);
        if (target.empty())
            GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
        reopen();
    }
    void reopen()
    {
        store.reset();
        std::string error;
        store = Store::open(target, error);
        ASSERT_TRUE(store) << error;
    }
    // The first column of the first row a statement answers on a connection of
    // its own; -1 when there is none.
    int64_t one(const std::string& sql)
    {
        std::string error;
        auto db = SqlEngine::open(target, error);
        if (!db)
            return -1;
        auto s = db->statement(sql);
        return s->step() ? s->integer(0) : -1;
    }
    NewUser user(const std::string& name)
    {
        NewUser u;
        u.name = name;
        u.passwordHash = "hash-of-" + name;
        u.email = name + "@example.org";
        return u;
    }

    TempDir dir;
    std::unique_ptr<PostgresDatabase> database;
    std::string target;
    std::unique_ptr<Store> store;
};

TEST_P(StoreTest, IdsAreStableAcrossRestarts)
{
    auto a = store->trackId("st/a.mp3");
    auto b = store->trackId("st/b.mp3");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(store->trackId("st/a.mp3"), a);
    reopen();
    EXPECT_EQ(store->trackId("st/b.mp3"), b);
    EXPECT_EQ(store->artistId("Ann"), store->artistId("Ann"));
}

TEST_P(StoreTest, UserNamesAreUniqueWithoutRegardToCase)
{
    auto id = store->createUser(user("Alice"));
    ASSERT_TRUE(id);
    EXPECT_FALSE(store->createUser(user("alice")));
    auto found = store->userByName("ALICE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, *id);
    EXPECT_EQ(found->name, "Alice");
    EXPECT_EQ(store->userById(*id)->passwordHash, "hash-of-Alice");
    // Quotes and SQL in a name are only text.
    auto odd = store->createUser(user("x'); DROP TABLE users; --"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(store->userByName("x'); DROP TABLE users; --")->id, *odd);
    EXPECT_EQ(store->counts()->users, 2);
}

TEST_P(StoreTest, RatingSummariesFollowChangesAndSurviveRestarts)
{
    ASSERT_TRUE(store->setRating(1, 10, 8));
    ASSERT_TRUE(store->setRating(2, 10, 4));
    ASSERT_TRUE(store->setRating(1, 10, 6)); // a change, not a second rating
    auto s = store->ratingSummaries();
    EXPECT_EQ(s[10].count, 2);
    EXPECT_EQ(s[10].sum, 10);
    EXPECT_EQ(store->rating(1, 10), 6);
    EXPECT_FALSE(store->rating(3, 10));
    reopen();
    EXPECT_EQ(store->ratingSummaries()[10].sum, 10);
}

TEST_P(StoreTest, PublicationsBelongToOneUserAndNameEach)
{
    auto alice = *store->createUser(user("alice"));
    auto bob = *store->createUser(user("bob"));
    auto id = store->publish(alice, "Night Owl", "Jazz", "late", {{1, 5}, {2, 9}});
    ASSERT_TRUE(id);
    EXPECT_FALSE(store->publish(bob, "night owl", "Pop", "", {{3, 5}})); // taken

    // Publishing again replaces the user's station and keeps its id.
    EXPECT_EQ(store->publish(alice, "Early Bird", "Folk", "", {{7, 3}}), id);
    auto p = store->publicationByName("EARLY BIRD");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ownerName, "alice");
    ASSERT_EQ(p->tracks.size(), 1u);
    EXPECT_EQ(p->tracks[0], std::make_pair(7, 3));
    EXPECT_FALSE(store->publicationByName("Night Owl"));
    EXPECT_TRUE(store->publish(bob, "Night Owl", "Pop", "", {{3, 5}}));

    ASSERT_TRUE(store->withdraw(alice));
    EXPECT_FALSE(store->publicationById(*id));
    EXPECT_EQ(store->publications()->size(), 1u);
}

TEST_P(StoreTest, ReportsAreCounted)
{
    ASSERT_TRUE(store->addPlay(1, 5, "axis", false));
    ASSERT_TRUE(store->addPlay(1, 5, "axis", true));
    ASSERT_TRUE(store->addReview(1, 5, 2, 4, "Good", "Really <b>good</b>"));
    EXPECT_EQ(store->playCount(5), 1);
    auto reviews = *store->reviewsOfArtist(2);
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0].text, "Really <b>good</b>");
    StoreCounts c = *store->counts();
    EXPECT_EQ(c.chosen, 1);
    EXPECT_EQ(c.played, 1);
    EXPECT_EQ(c.reviews, 1);
}

TEST_P(StoreTest, ReportsInOneBatchMoveTheCountersThePagesRead)
{
    using K = Report::Kind;
    std::vector<Report> batch;
    for (int i = 0; i < 900; ++i) // more rows than one statement takes
        batch.push_back({i % 3 ? K::Chosen : K::Played, 1, 5 + i % 2, 0, 0, "axis"});
    batch.push_back({K::ArtistVisit, 1, 7});
    batch.push_back({K::ArtistVisit, 2, 7});
    batch.push_back({K::Usage, 1, 0, 0, 30, "axis"});
    batch.push_back({K::BannerClick, 1, 4});
    batch.push_back({K::ShopVisit, 0, 7, 5, 0, "axis"});
    ASSERT_TRUE(store->addReports(batch));
    ASSERT_TRUE(store->addPlay(1, 5, "axis", true));
    EXPECT_EQ(store->playCount(5), 151);
    EXPECT_EQ(store->playCount(6), 150);
    EXPECT_EQ(store->playCount(8), 0);
    EXPECT_EQ(store->artistVisits(7), 2);
    const StoreCounts c = *store->counts();
    EXPECT_EQ(c.chosen, 600);
    EXPECT_EQ(c.played, 301);
}

TEST_P(StoreTest, OldReportsBecomeDailyCountsAndTheCountersStay)
{
    using K = Report::Kind;
    const int64_t day = 86400, now = std::time(nullptr);
    std::vector<Report> batch;
    for (int i = 0; i < 5; ++i) // ten days ago, two of them in one day
        batch.push_back({K::Played, 1, 5, 0, 0, "axis", now - 10 * day + (i < 2 ? 0 : day)});
    batch.push_back({K::Played, 1, 5, 0, 0, "axis", now});
    batch.push_back({K::Usage, 1, 0, 0, 30, "axis", now - 10 * day});
    batch.push_back({K::Usage, 1, 0, 0, 12, "axis", now - 10 * day});
    batch.push_back({K::ArtistVisit, 1, 7, 0, 0, "", now - 10 * day});
    ASSERT_TRUE(store->addReports(batch));
    bool more = true;
    ASSERT_TRUE(store->rollUp(now - 5 * day, more));
    EXPECT_FALSE(more);
    EXPECT_EQ(store->playCount(5), 6);
    EXPECT_EQ(store->artistVisits(7), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM plays"), 1);
    EXPECT_EQ(one("SELECT SUM(count) FROM plays_daily"), 5);
    EXPECT_EQ(one("SELECT COUNT(*) FROM plays_daily"), 2);
    EXPECT_EQ(one("SELECT SUM(minutes) FROM usage_daily"), 42);
    EXPECT_EQ(one("SELECT COUNT(*) FROM usage"), 0);
    EXPECT_EQ(one("SELECT SUM(count) FROM artist_visits_daily"), 1);
    ASSERT_TRUE(store->rollUp(now - 5 * day, more)); // again: nothing more to do
    EXPECT_EQ(one("SELECT SUM(count) FROM plays_daily"), 5);
}

// A batch written again (the writer's retry after its commit's answer was lost,
// or a request handled again at another instance) stores what the first one
// stored once, and the counters the pages read move once. Rows without a key
// (the web's shop visits, older callers) are stored as often as they are written.
TEST_P(StoreTest, ABatchWrittenAgainStoresItsKeyedRowsOnce)
{
    using K = Report::Kind;
    const auto key = [](int32_t request) { return RequestKey{0x7f0000011f90, 3, request}; };
    const std::vector<Report> batch = {
        {K::Chosen, 1, 5, 0, 0, "axis", 0, key(4)},  {K::Played, 1, 5, 0, 0, "axis", 0, key(5)},
        {K::ArtistVisit, 1, 7, 0, 0, "", 0, key(6)}, {K::Usage, 1, 0, 0, 30, "axis", 0, key(7)},
        {K::BannerClick, 1, 4, 0, 0, "", 0, key(8)}, {K::ShopVisit, 0, 7, 5, 0, "axis"},
    };
    ASSERT_TRUE(store->addReports(batch));
    ASSERT_TRUE(store->addReports(batch)) << "a row stored before is no failure";
    ASSERT_TRUE(store->addReview(1, 5, 7, 4, "Good", "Really good", key(9)));
    ASSERT_TRUE(store->addReview(1, 5, 7, 4, "Good", "Really good", key(9)));

    EXPECT_EQ(store->playCount(5), 1);
    EXPECT_EQ(store->artistVisits(7), 1);
    EXPECT_EQ(store->reviewsOfArtist(7)->size(), 1u);
    StoreCounts c = *store->counts();
    EXPECT_EQ(c.chosen, 1);
    EXPECT_EQ(c.played, 1);
    EXPECT_EQ(c.reviews, 1);
    const auto rows = [&](const std::string& table) {
        return one("SELECT COUNT(*) FROM " + table);
    };
    EXPECT_EQ(rows("plays"), 2);
    EXPECT_EQ(rows("usage"), 1);
    EXPECT_EQ(rows("artist_visits"), 1);
    EXPECT_EQ(rows("banner_clicks"), 1);
    EXPECT_EQ(rows("shop_visits"), 2);

    // Later requests still count, and a copy within one batch is one row.
    ASSERT_TRUE(store->addReports({batch[0],
                                   {K::Chosen, 1, 5, 0, 0, "axis", 0, key(10)},
                                   {K::Chosen, 1, 5, 0, 0, "axis", 0, key(10)}}));
    EXPECT_EQ(store->counts()->chosen, 2);
}

// Which rows answer one request: the same conversation (address and login) and
// datagram, and the same kind of play, whatever the row says besides (a request
// handled again may choose another track).
TEST_P(StoreTest, RowsAnsweringOneRequestAreStoredOnce)
{
    using K = Report::Kind;
    struct Case
    {
        const char* what;
        Report first, second;
        int stored;
    };
    const RequestKey k{0x7f0000011f90, 3, 4};
    const Case cases[] = {
        {"the same request choosing another track",
         {K::Chosen, 1, 5, 0, 0, "axis", 0, k},
         {K::Chosen, 1, 6, 0, 0, "axis", 0, k},
         1},
        {"the conversation's next request",
         {K::Chosen, 1, 5, 0, 0, "axis", 0, k},
         {K::Chosen, 1, 5, 0, 0, "axis", 0, {k.origin, k.login, 5}},
         2},
        {"a new login from the same address",
         {K::Chosen, 1, 5, 0, 0, "axis", 0, k},
         {K::Chosen, 1, 5, 0, 0, "axis", 0, {k.origin, 4, k.request}},
         2},
        {"another address",
         {K::Chosen, 1, 5, 0, 0, "axis", 0, k},
         {K::Chosen, 1, 5, 0, 0, "axis", 0, {k.origin + 1, k.login, k.request}},
         2},
        {"a played report beside the choice",
         {K::Chosen, 1, 5, 0, 0, "axis", 0, k},
         {K::Played, 1, 5, 0, 0, "axis", 0, k},
         2},
        {"rows without a key", {K::Chosen, 1, 5, 0, 0, "axis"}, {K::Chosen, 1, 5, 0, 0, "axis"}, 2},
    };
    int64_t origin = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a conversation of its own.
        Report first = c.first, second = c.second;
        origin += 1000;
        for (Report* r : {&first, &second})
            if (r->key.request)
                r->key.origin += origin;
        const StoreCounts before = *store->counts();
        ASSERT_TRUE(store->addReports({first}));
        ASSERT_TRUE(store->addReports({second}));
        const StoreCounts after = *store->counts();
        EXPECT_EQ(after.chosen + after.played - before.chosen - before.played, c.stored);
    }
}

// The service's connection and the reports' write the same store at once: no
// write of either is refused for the other's.
TEST_P(StoreTest, TwoConnectionsWritingAtOnceBothGetTheirWritesIn)
{
    std::string error;
    std::unique_ptr<Store> reports = Store::open(target, error);
    ASSERT_TRUE(reports) << error;
    int rated = 0, batches = 0;
    std::thread a([&] {
        for (int i = 0; i < 200; ++i)
            rated += store->setRating(1 + i % 7, 1 + i % 5, i % 11);
    });
    std::thread b([&] {
        for (int i = 0; i < 200; ++i)
            batches += reports->addReports(
                {{Report::Kind::Played, 1, 2, 0, 0, "axis"}, {Report::Kind::ArtistVisit, 1, 3}});
    });
    a.join();
    b.join();
    EXPECT_EQ(rated, 200);
    EXPECT_EQ(batches, 200);
    EXPECT_EQ(store->playCount(2), 200);
}

// Two service instances on one store: ids, accounts, ratings and publications
// written through one are what the other sees.
TEST_P(StoreTest, TwoInstancesOnOneStoreAgree)
{
    std::string error;
    std::unique_ptr<Store> other = Store::open(target, error);
    ASSERT_TRUE(other) << error;

    // Both scan the same library at once: every key gets one id, whoever adds it.
    std::vector<Fetched<int32_t>> mine(40), theirs(40);
    std::thread a([&] {
        for (int i = 0; i < 40; ++i)
            mine[i] = store->trackId("st/" + std::to_string(i) + ".mp3");
    });
    std::thread b([&] {
        for (int i = 39; i >= 0; --i)
            theirs[i] = other->trackId("st/" + std::to_string(i) + ".mp3");
    });
    a.join();
    b.join();
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(mine[i]) << i;
        EXPECT_EQ(mine[i], theirs[i]) << i;
    }

    auto id = store->createUser(user("Ann"));
    ASSERT_TRUE(id);
    EXPECT_FALSE(other->createUser(user("ANN"))) << "one name across instances";
    ASSERT_TRUE(other->userByName("ann"));

    ASSERT_TRUE(other->setRating(*id, *mine[3], 9));
    store->refreshRatings();
    EXPECT_EQ(store->ratingSummary(*mine[3]).sum, 9);
    EXPECT_EQ(store->ratingSummaries().at(*mine[3]).count, 1);

    ASSERT_TRUE(store->publish(*id, "Night Owls", "jazz", "", {{*mine[1], 3}}));
    auto seen = other->publicationByName("night owls");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->ownerName, "Ann");
    EXPECT_EQ(seen->tracks, (std::vector<std::pair<int32_t, int>>{{*mine[1], 3}}));
}

// A database restart closes every connection while the store is idle: the next
// calls find that out and open a new one before anything is lost, and a store
// that cannot answer says so instead of answering "none".
class StoreOnPostgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!postgresCluster())
            GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
        database = std::make_unique<PostgresDatabase>();
        std::string error;
        store = Store::open(database->url(), error);
        ASSERT_TRUE(store) << error;
        store->setProblemLog([this](const std::string& line) { problems.push_back(line); });
    }
    static NewUser user(const std::string& name)
    {
        NewUser u;
        u.name = name;
        u.passwordHash = "h";
        return u;
    }

    std::unique_ptr<PostgresDatabase> database;
    std::unique_ptr<Store> store;
    std::vector<std::string> problems;
};

TEST_F(StoreOnPostgres, ARestartedDatabaseCostsNoAnswerAndNoWrite)
{
    const auto id = store->createUser(user("Rita"));
    ASSERT_TRUE(id);
    // Each kind of call as the first one after a restart.
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"read", [&] { return store->userByName("rita")->id == *id; }},
        {"write", [&] { return store->addPlay(*id, 3, "axis", true); }},
        {"transaction", [&] { return store->setRating(*id, 3, 8); }},
        {"new account", [&] { return store->createUser(user("Sam")).found(); }},
        {"id", [&] { return store->trackId("a/b.mp3").found(); }},
    };
    for (const auto& [what, call] : calls) {
        database->closeConnections();
        EXPECT_TRUE(call()) << what;
    }
    for (const std::string& line : problems)
        ADD_FAILURE() << line;
    EXPECT_EQ(store->playCount(3), 1);
    EXPECT_EQ(store->rating(*id, 3), 8);
    EXPECT_FALSE(store->userByName("nobody").failed());
}

TEST_F(StoreOnPostgres, AStoreThatCannotAnswerSaysSo)
{
    ASSERT_TRUE(store->createUser(user("Rita")));
    database->remove();
    const auto rita = store->userByName("rita");
    EXPECT_TRUE(rita.failed()) << "not \"nobody by that name\"";
    EXPECT_FALSE(rita.found());
    EXPECT_TRUE(store->createUser(user("Tom")).failed()) << "not \"name taken\"";
    EXPECT_TRUE(store->publish(1, "Owls", "", "", {}).failed()) << "not \"station taken\"";
    EXPECT_FALSE(store->addPlay(1, 2, "axis", false));
    EXPECT_TRUE(store->counts().failed());
    EXPECT_FALSE(problems.empty());
}

TEST_F(StoreOnPostgres, ReportsWaitOutAnOutageAndOnlyAFullQueueDropsThem)
{
    std::string error;
    auto own = Store::open(database->url(), error);
    ASSERT_TRUE(own) << error;
    std::vector<std::string> told;
    std::mutex toldMutex;
    ReportLimits limits;
    limits.maxQueued = 3000;
    limits.retryMs = 100;
    limits.reportEveryMs = 0;
    {
        ReportWriter writer(
            std::move(own),
            [&](const std::string& line) {
                std::lock_guard lock(toldMutex);
                told.push_back(line);
            },
            limits);
        database->refuseConnections();
        int accepted = 0;
        for (int i = 0; i < 3100; ++i)
            accepted += writer.add({Report::Kind::Played, 1, 5, 0, 0, "axis"});
        EXPECT_EQ(accepted, 3000);
        EXPECT_EQ(writer.dropped(), 100u);
        EXPECT_FALSE(writer.flush(500)) << "written while the database refused connections";
        database->back();
        ASSERT_TRUE(writer.flush(10000));
        EXPECT_EQ(writer.stored(), 3000u);
    }
    EXPECT_EQ(store->playCount(5), 3000);
    std::lock_guard lock(toldMutex);
    const bool droppedTold = std::any_of(told.begin(), told.end(), [](const std::string& l) {
        return l.find("100 reports dropped") != std::string::npos;
    });
    EXPECT_TRUE(droppedTold);
}

// The database took a batch and its answer was lost with the connection: the
// writer writes it again, and its rows are stored once. Only a row without a key,
// which the store cannot tell from a new one, is counted lost instead.
TEST_F(StoreOnPostgres, ABatchWhoseCommitAnswerWasLostIsWrittenAgainAndStoredOnce)
{
    TempDir near;
    AnswerLosingProxy proxy(near.path());
    std::string error;
    auto own = Store::open(proxy.url(*database), error);
    ASSERT_TRUE(own) << error;
    ReportLimits limits;
    limits.retryMs = 50;
    proxy.loseNextCommitAnswer();
    {
        ReportWriter writer(std::move(own), {}, limits);
        for (int32_t request = 4; request < 7; ++request)
            writer.add({Report::Kind::Chosen, 1, 5, 0, 0, "axis", 0, {0x7f0000011f90, 3, request}});
        writer.add({Report::Kind::ShopVisit, 0, 7, 5, 0, "axis"});
        ASSERT_TRUE(writer.flush(10000));
        ASSERT_EQ(proxy.answersLost(), 1) << "the commit's answer was not lost";
        EXPECT_EQ(writer.stored(), 3u);
        EXPECT_EQ(writer.dropped(), 1u);
    }
    EXPECT_EQ(store->counts()->chosen, 3);
}

// The two engines' schemas are written twice (their types and unique names
// differ): what they hold must not. Tables and their columns, and the indexes of
// the lookups, are the same in both.
TEST(StoreSchemas, BothEnginesHoldTheSameTablesColumnsAndIndexes)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    TempDir dir;
    PostgresDatabase database;
    const auto shape = [](const std::string& target, const char* columns, const char* indexes) {
        std::string error;
        EXPECT_TRUE(Store::open(target, error)) << error;
        auto db = SqlEngine::open(target, error);
        std::set<std::string> out;
        if (!db)
            return out;
        for (const char* sql : {columns, indexes}) {
            auto s = db->statement(sql);
            while (s->step())
                out.insert(s->text(0));
            EXPECT_FALSE(s->failed()) << db->lastError();
        }
        return out;
    };
    const std::set<std::string> sqlite =
        shape((dir.path() / "store.db").string(),
              "SELECT m.name || '.' || c.name FROM sqlite_master m, "
              "pragma_table_info(m.name) c WHERE m.type = 'table'",
              "SELECT 'index ' || name FROM sqlite_master WHERE type = 'index' AND sql "
              "IS NOT NULL");
    const std::set<std::string> postgres =
        shape(database.url(),
              "SELECT table_name || '.' || column_name FROM information_schema.columns "
              "WHERE table_schema = 'public'",
              "SELECT 'index ' || indexname FROM pg_indexes WHERE schemaname = "
              "'public' AND indexname NOT LIKE '%_pkey' AND indexname NOT LIKE '%_key' "
              // SQLite's unique names without regard to case are in the columns.
              "AND indexname NOT IN ('users_by_name', 'publications_by_name')");
    EXPECT_EQ(sqlite, postgres);
    EXPECT_TRUE(sqlite.count("index artist_visits_by_artist"));
}

TEST_F(StoreOnPostgres, PagesKeepTheLastCountsWhileTheStoreIsAway)
{
    ASSERT_TRUE(store->addReports(
        {{Report::Kind::Played, 1, 5, 0, 0, "axis"}, {Report::Kind::ArtistVisit, 1, 7}}));
    PageFacts facts(*store, 50);
    const auto seen = facts.now();
    ASSERT_TRUE(seen->played && seen->visits && seen->counts);
    EXPECT_EQ(seen->played->at(5), 1);
    EXPECT_EQ(seen->visits->at(7), 1);
    EXPECT_EQ(seen->counts->played, 1);

    ASSERT_TRUE(store->addPlay(1, 5, "axis", true));
    for (int i = 0; i < 200 && facts.now()->played->at(5) != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(facts.now()->played->at(5), 2) << "read again within its interval";

    database->remove();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto kept = facts.now();
    ASSERT_FALSE(kept->played.failed());
    EXPECT_EQ(kept->played->at(5), 2);
    EXPECT_EQ(kept->counts->played, 2);
}

TEST(SqlEngineLimits, AHungStatementIsGivenUpInTimeAndTheEngineGoesOn)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    PostgresDatabase database;
    std::string error;
    SqlLimits limits;
    limits.statementTimeoutMs = 300;
    auto db = SqlEngine::open(database.url(), error, limits);
    ASSERT_TRUE(db) << error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(db->exec("SELECT pg_sleep(30)"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(db->connectionLost());
    auto s = db->statement("SELECT 1 + ?");
    s->bind(int64_t{1});
    ASSERT_TRUE(s->step()) << db->lastError();
    EXPECT_EQ(s->integer(0), 2);
}

TEST(StoreTargets, PasswordsInAddressesNeverReachTheLog)
{
    const struct
    {
        const char* target;
        const char* shown;
    } table[] = {
        {"postgresql://ann:s3cret@db.example:5432/velkari",
         "postgresql://ann:***@db.example:5432/velkari"},
        {"postgres://db.example/velkari?user=ann&password=s3cret&sslmode=require",
         "postgres://db.example/velkari?user=ann&password=***&sslmode=require"},
        {"postgresql://ann@db.example/velkari", "postgresql://ann@db.example/velkari"},
        {"/var/lib/velkari/store.db", "/var/lib/velkari/store.db"},
    };
    for (const auto& row : table)
        EXPECT_EQ(redactedTarget(row.target), row.shown);
    std::string error;
    EXPECT_FALSE(Store::open("postgresql://nobody:pw@127.0.0.1:1/none?connect_timeout=2", error));
    EXPECT_FALSE(error.empty());
}

// A store file as an older service left it.
void writeOldStore(const std::string& file, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(StoreMigrations, AStoreFromBeforeMigrationsKeepsItsData)
{
    TempDir dir;
    const std::string file = (dir.path() / "old.db").string();
    {
        // The first schema, as stores made before versioned migrations have it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const char* old =
            "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE "
            "NOCASE, password_hash TEXT NOT NULL, email TEXT NOT NULL, speed TEXT NOT NULL, age "
            "TEXT NOT NULL, music TEXT NOT NULL, zip TEXT NOT NULL, male INTEGER NOT NULL, "
            "mailings INTEGER NOT NULL, created INTEGER NOT NULL);"
            "CREATE TABLE tracks (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);"
            "INSERT INTO users VALUES (7, 'Old', 'h', '', '', '', '', '', 0, 0, 0);"
            "INSERT INTO tracks VALUES (12, 'st/a.mp3');";
        ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string error;
    auto store = Store::open(file, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->userByName("old")->id, 7);
    EXPECT_EQ(store->trackId("st/a.mp3"), 12);
    EXPECT_TRUE(store->createUser(NewUser{"New", "h", "", "", "", "", ""}));
    store.reset();
    store = Store::open(file, error);
    ASSERT_TRUE(store) << "opens again once migrated: " << error;
    EXPECT_EQ(store->counts()->users, 2);
}

// Reports stored before rows had keys stay, counted as they were; rows written
// since are stored once per request.
TEST(StoreMigrations, ReportsFromBeforeKeysStayAndNewOnesAreStoredOnce)
{
    TempDir dir;
    const std::string file = (dir.path() / "old.db").string();
    ASSERT_NO_FATAL_FAILURE(writeOldStore(
        file, "CREATE TABLE plays (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, track_id "
              "INTEGER NOT NULL, station TEXT NOT NULL, reported INTEGER NOT NULL, at INTEGER NOT "
              "NULL);"
              "CREATE TABLE artist_visits (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, "
              "artist_id INTEGER NOT NULL, at INTEGER NOT NULL);"
              "INSERT INTO plays VALUES (1, 1, 5, 'axis', 1, 100), (2, 1, 5, 'axis', 1, 100);"
              "INSERT INTO artist_visits VALUES (1, 1, 7, 100), (2, 1, 7, 100);"));
    std::string error;
    auto store = Store::open(file, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->playCount(5), 2) << "the same rows twice, written before keys";
    EXPECT_EQ(store->artistVisits(7), 2);
    const RequestKey key{0x7f0000011f90, 3, 4};
    const std::vector<Report> batch = {{Report::Kind::Played, 1, 5, 0, 0, "axis", 0, key},
                                       {Report::Kind::ArtistVisit, 1, 7, 0, 0, "", 0, key}};
    ASSERT_TRUE(store->addReports(batch));
    ASSERT_TRUE(store->addReports(batch));
    store.reset();
    store = Store::open(file, error);
    ASSERT_TRUE(store) << "opens again once migrated: " << error;
    EXPECT_EQ(store->playCount(5), 3);
    EXPECT_EQ(store->artistVisits(7), 3);
}

// Stores made before names were kept in UTF-8 hold an artist under the Latin-1
// form the scanner made of it. Once migrated, the artist found by its name as
// written is that one, with its reviews and visits: in place when the new form
// is not there yet, moved to it when a scan has already made it.
TEST(StoreMigrations, AnArtistKeptInLatin1KeepsItsReviewsUnderItsNameAsWritten)
{
    struct Case
    {
        const char* name;
        bool scannedSince; // a scan by the UTF-8 scanner already made the new row
    };
    for (const Case& c : {Case{"not scanned since", false}, Case{"scanned since", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = (dir.path() / "old.db").string();
        int32_t newId = 0;
        {
            std::string error;
            auto store = Store::open(file, error);
            ASSERT_TRUE(store) << error;
            if (c.scannedSince) {
                newId = *store->artistId("Bj\xc3\xb6rk");
                ASSERT_TRUE(store->addArtistVisit(1, newId));
            }
        }
        {
            // Back to the schema before, with rows the Latin-1 scanner wrote.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            std::string before = "DELETE FROM schema_migrations WHERE version >= 4;";
            for (const char* table :
                 {"plays", "usage", "artist_visits", "banner_clicks", "reviews"}) {
                before += std::string("DROP INDEX ") + table + "_once;";
                for (const char* column : {"origin", "login", "request"})
                    before += std::string("ALTER TABLE ") + table + " DROP COLUMN " + column + ";";
            }
            ASSERT_EQ(sqlite3_exec(db, before.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            const char* old =
                "INSERT INTO artists (id, key) VALUES (40, CAST(X'426AF6726B' AS TEXT));"
                "INSERT INTO artists (id, key) VALUES (41, '?\?\?\?');"
                "INSERT INTO reviews (user_id, track_id, artist_id, rating, subject, body, "
                "created) VALUES (1, 1, 40, 9, 'Old review', 'b', 0);"
                "INSERT INTO artist_visits (user_id, artist_id, at) VALUES (1, 40, 0), (1, 40, 0);"
                "INSERT INTO artist_counts (artist_id, visits) VALUES (40, 2);";
            ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        std::string error;
        auto store = Store::open(file, error);
        ASSERT_TRUE(store) << error;
        const auto id = store->artistId("Bj\xc3\xb6rk");
        ASSERT_TRUE(id);
        EXPECT_EQ(*id, c.scannedSince ? newId : 40);
        const auto reviews = store->reviewsOfArtist(*id);
        ASSERT_TRUE(reviews);
        ASSERT_EQ(reviews->size(), 1u);
        EXPECT_EQ(reviews->front().subject, "Old review");
        const auto visits = store->artistVisitCounts();
        ASSERT_TRUE(visits);
        EXPECT_EQ(visits->at(*id), c.scannedSince ? 3 : 2);
        EXPECT_EQ(visits->count(40), c.scannedSince ? 0u : 1u);
        EXPECT_EQ(store->artistId("?\?\?\?"), 41) << "a name already lost stays as it was";
        store.reset();
        store = Store::open(file, error);
        ASSERT_TRUE(store) << "opens again once migrated: " << error;
        EXPECT_EQ(store->artistId("Bj\xc3\xb6rk"), *id);
    }
}

TEST(Passwords, AreStoredAsArgon2idAndChecked)
{
    ASSERT_TRUE(initPasswords());
    const std::string hash = hashPassword("s3cret", HashCost::Minimum);
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("s3cret"), std::string::npos);
    EXPECT_TRUE(checkPassword(hash, "s3cret"));
    EXPECT_FALSE(checkPassword(hash, "S3cret"));
    EXPECT_FALSE(checkPassword("", ""));
    EXPECT_NE(hashPassword("s3cret", HashCost::Minimum), hash); // salted
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace velkari::server
