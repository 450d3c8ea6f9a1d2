// Sessions as another instance reads them back: the record's bytes, the link's
// state, and the versioned table on the test PostgreSQL cluster.

#include "privatecluster.h"
#include "sessionstore.h"
#include "storetargets.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velkari::server {
namespace {

using namespace test;

TEST(SessionRecord, ComesBackAsItWasWithItsLinkAndRefusesDamagedBytes)
{
    Link link;
    link.send(welcome(3), 0);
    std::vector<uint8_t> second = link.send(welcome(4), 0);
    link.receive(Frame{0, 1, {}}, 0); // the first is acknowledged
    link.receive(Frame{8, 1, {}}, 0);
    SessionRecord r;
    r.connectionNumber = -77;
    r.state = 2;
    r.userId = 31;
    r.userName = "zoe";
    r.stationCode = "plik";
    r.userStationId = 5;
    r.eventsSent = 9;
    r.nextEventId = 10;
    r.spotCursor = 3;
    r.chosenTrack = 12;
    r.chosenReported = false;
    r.link = link.state();
    r.heard = false;
    r.untilHeard = {{7, {1, 2, 3}}, {17, {}}};

    const std::vector<uint8_t> bytes = r.encode();
    std::optional<SessionRecord> back = SessionRecord::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encode(), bytes);
    EXPECT_EQ(back->userName, "zoe");
    EXPECT_EQ(back->connectionNumber, -77);
    EXPECT_FALSE(back->chosenReported);
    EXPECT_EQ(back->link.lastInbound, 1);
    EXPECT_EQ(back->link.lastOutbound, 2);
    EXPECT_EQ(back->link.pending, std::vector<std::vector<uint8_t>>{second});
    EXPECT_FALSE(back->heard);
    EXPECT_EQ(back->untilHeard, r.untilHeard);

    // Carried on, the link goes on numbering and repeats the unacknowledged one now.
    Link resumed = Link::resumed(back->link, 5000);
    EXPECT_EQ(resumed.due(5000).datagrams, std::vector<std::vector<uint8_t>>{second});
    EXPECT_EQ(resumed.send(welcome(5), 5000)[1], 3);
    EXPECT_EQ(resumed.receive(Frame{8, 2, {}}, 5000), Link::Verdict::Handle);

    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(SessionRecord::decode(std::span<const uint8_t>(bytes.data(), cut)));
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(SessionRecord::decode(longer));
    std::vector<uint8_t> otherFormat = bytes;
    otherFormat[0] = 99;
    EXPECT_FALSE(SessionRecord::decode(otherFormat));

    // With a sealed channel as well, both come back.
    r.channel = {9, 8, 7};
    std::optional<SessionRecord> both = SessionRecord::decode(r.encode());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->channel, r.channel);
    EXPECT_FALSE(both->heard);
    EXPECT_EQ(both->untilHeard, r.untilHeard);
}

// A sealed player's record carries its channel after the rest; a record written
// before channels existed (the same bytes without it) still loads, with none.
TEST(SessionRecord, CarriesTheChannelAndAnOlderRecordLoadsWithout)
{
    SessionRecord r;
    r.userName = "zoe";
    const std::vector<uint8_t> older = r.encode();
    r.channel = std::vector<uint8_t>(105, 0x5a);
    const std::vector<uint8_t> bytes = r.encode();
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + older.size()), older);

    std::optional<SessionRecord> sealed = SessionRecord::decode(bytes);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->channel, r.channel);
    std::optional<SessionRecord> plain = SessionRecord::decode(older);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->channel.empty());
    EXPECT_EQ(plain->userName, "zoe");
    EXPECT_FALSE(SessionRecord::decode(std::span(bytes).first(bytes.size() - 1)));
}

TEST(SessionStore, AWriteOverAnOlderVersionThanTheStoredOneIsRefused)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    PostgresDatabase database;
    std::string error;
    auto a = SessionStore::open(database.url(), error);
    ASSERT_TRUE(a) << error;
    auto b = SessionStore::open(database.url(), error);
    ASSERT_TRUE(b) << error;
    const uint64_t key = sessionKey(0x7F000001, 4000), other = sessionKey(0x7F000001, 4001);

    EXPECT_EQ(a->load(key).outcome, SessionStore::Outcome::Missing);
    auto first = a->write({{key, 0, {1, 2}}, {other, 0, {9}}}, {});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2u);
    const int64_t v1 = (*first)[0];
    EXPECT_GT(v1, 0);

    // B carries it on; A's copy, still at v1, is stale now.
    SessionStore::Loaded atB = b->load(key);
    ASSERT_EQ(atB.outcome, SessionStore::Outcome::Found);
    EXPECT_EQ(atB.version, v1);
    EXPECT_EQ(atB.state, (std::vector<uint8_t>{1, 2}));
    auto byB = b->write({{key, v1, {3}}}, {});
    ASSERT_TRUE(byB);
    const int64_t v2 = (*byB)[0];
    EXPECT_GT(v2, v1);
    auto byA = a->write({{key, v1, {4}}, {other, (*first)[1], {8}}}, {});
    ASSERT_TRUE(byA);
    EXPECT_EQ((*byA)[0], 0) << "a stale copy overwrote the session";
    EXPECT_GT((*byA)[1], 0);
    EXPECT_EQ(a->load(key).state, (std::vector<uint8_t>{3}));

    // A new conversation replaces whatever the address had; a goodbye removes it,
    // before the batch's new conversation of the same address is written.
    auto fresh = a->write({{key, 0, {5}}}, {key});
    ASSERT_TRUE(fresh);
    EXPECT_GT((*fresh)[0], v2);
    EXPECT_EQ(b->load(key).state, (std::vector<uint8_t>{5}));
    ASSERT_TRUE(b->write({}, {key}));
    EXPECT_EQ(a->load(key).outcome, SessionStore::Outcome::Missing);

    EXPECT_TRUE(a->expire(3600));
    EXPECT_EQ(a->load(other).outcome, SessionStore::Outcome::Found);
    EXPECT_TRUE(a->expire(0));
    EXPECT_EQ(a->load(other).outcome, SessionStore::Outcome::Missing);
}

// Instances started together each bring the table up at the same moment.
TEST(SessionStore, InstancesOpeningAtOnceAllOpen)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    for (int round = 0; round < 3; ++round) {
        PostgresDatabase database;
        std::vector<std::string> errors(6);
        std::vector<std::thread> instances;
        for (std::string& error : errors)
            instances.emplace_back([&] {
                if (SessionStore::open(database.url(), error))
                    error.clear();
                else if (error.empty())
                    error = "failed without a message";
            });
        for (std::thread& t : instances)
            t.join();
        for (const std::string& error : errors)
            EXPECT_EQ(error, "") << "round " << round;
    }
}

// Where the operator names a synchronous standby, promoting it must lose nothing
// a player was told of: a save is acknowledged only once a standby has it. The
// standby named here never comes, so a save that waits for it stays in
// PostgreSQL's wait for a standby until the name is taken away again.
TEST(SessionStore, ASaveWaitsForTheSynchronousStandbyTheServerNames)
{
    PrivateCluster cluster;
    if (!cluster.running())
        GTEST_SKIP() << "needs PostgreSQL's initdb";
    std::string error;
    // The table exists before the standby is named: making it would wait too.
    ASSERT_TRUE(SessionStore::open(cluster.url(), error)) << error;
    ASSERT_TRUE(cluster.set("synchronous_standby_names", "nobody"));
    auto store = SessionStore::open(cluster.url(), error);
    ASSERT_TRUE(store) << error;

    std::atomic<bool> done{false};
    std::optional<std::vector<int64_t>> written;
    std::thread save([&] {
        written = store->write({{sessionKey(0x7F000001, 4000), 0, {1}}}, {});
        done = true;
    });
    PGconn* watcher = PQconnectdb(cluster.url().c_str());
    bool waiting = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!waiting && !done && std::chrono::steady_clock::now() < until) {
        PGresult* r = PQexec(watcher, "SELECT count(*) FROM pg_stat_activity "
                                      "WHERE wait_event = 'SyncRep'");
        waiting = PQntuples(r) == 1 && std::string(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    PQfinish(watcher);
    EXPECT_TRUE(waiting) << "the save was acknowledged before any standby had it";

    // Without a standby named, the waiting save is acknowledged.
    ASSERT_TRUE(cluster.set("synchronous_standby_names", ""));
    save.join();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), 1u);
}

// A primary that died without a word, first in the store's list of hosts, with
// the promoted replica after it: each connect asks both at once and takes the one
// that answers. One after another, it would wait on the dead host first (here for
// ever: a listener that never answers, and no connect timeout).
TEST(SessionStore, AHostThatNeverAnswersFirstInTheListHoldsNoConnectBack)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    PostgresDatabase database;
    PQconninfoOption* parsed = PQconninfoParse(database.url().c_str(), nullptr);
    ASSERT_TRUE(parsed);
    std::map<std::string, std::string> options;
    for (PQconninfoOption* o = parsed; o->keyword; ++o)
        if (o->val)
            options[o->keyword] = o->val;
    PQconninfoFree(parsed);

    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof loopback;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    getsockname(silent, reinterpret_cast<sockaddr*>(&loopback), &length);
    const std::string target =
        "host=127.0.0.1," + options["host"] + " port=" + std::to_string(ntohs(loopback.sin_port)) +
        "," + (options.count("port") ? options["port"] : "5432") + " dbname=" + options["dbname"] +
        " user=" + options["user"] + " connect_timeout=0";

    std::atomic<bool> done{false};
    std::string error;
    bool opened = false, savedBefore = false, savedAfter = false;
    std::thread client([&] {
        auto store = SessionStore::open(target, error);
        opened = bool(store);
        if (store) {
            savedBefore = bool(store->write({{sessionKey(0x7F000001, 4000), 0, {1}}}, {}));
            database.closeConnections();
            // The first statement may find the connection gone; the next connects again.
            for (int i = 0; i < 2 && !savedAfter; ++i)
                savedAfter = bool(store->write({{sessionKey(0x7F000001, 4001), 0, {2}}}, {}));
        }
        done = true;
    });
    for (int i = 0; i < 3000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool inTime = done;
    close(silent); // lets a connect that waits on it go on to the next host
    client.join();
    EXPECT_TRUE(inTime) << "a connect waited on the host that never answers";
    EXPECT_TRUE(opened) << error;
    EXPECT_TRUE(savedBefore);
    EXPECT_TRUE(savedAfter) << "no connection again after the database closed it";
}

TEST(SessionStore, OpeningAnUnreachableDatabaseSaysWhy)
{
    std::string error;
    EXPECT_FALSE(SessionStore::open("postgresql://127.0.0.1:1/none?connect_timeout=2", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace velkari::server
