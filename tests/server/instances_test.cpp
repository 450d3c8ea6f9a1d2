// Service instances as one service on one PostgreSQL store. A player whose
// instance stops reaches another with the same socket and carries on the same
// conversation there, numbers and schedule included; with its sessions kept
// locally, it logs in again there as the player's reconnect does and is served.

#include "fixtures.h"
#include "passwords.h"
#include "protocol/accountmessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/requests.h"
#include "protocol/stationmessages.h"
#include "protocol/trackmessages.h"
#include "scriptedplayer.h"
#include "server.h"
#include "serviceinstance.h"
#include "sessionstore.h"
#include "store.h"
#include "storetargets.h"
#include "support/freeport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velkari::server {
namespace {

using namespace test;

// An instance of the service; with localSessions, it keeps its sessions to itself.
struct Instance : ServiceInstance
{
    void start(const std::filesystem::path& lib, const std::string& store, int port,
               bool localSessions)
    {
        ServiceInstance::start(lib, store, port,
                               [&](Options& o) { o.localSessions = localSessions; });
    }
};

CLoginMsg loginAs(int32_t connection, const std::string& name, const std::string& password)
{
    CLoginMsg::Values v;
    v.connectionNumber = connection;
    v.userName = name;
    v.password = password;
    v.stationCode = "axis";
    return CLoginMsg(v);
}

int firstTrack(const ScriptedPlayer::Message& station)
{
    const CStationInfoMsg& info = *station.as<CStationInfoMsg>();
    return info.trackCount > 0 ? info.trackTable[0] | info.trackTable[1] << 8 : -1;
}

// Logs in as zoe at the port and waits for the station and its first schedule
// event: the first track of the station, or -1 when something did not come.
int listenAsZoe(ScriptedPlayer& player, int port)
{
    if (!player.connect(static_cast<uint16_t>(port)))
        return -1;
    player.send(loginAs(7, "zoe", "pw"));
    auto station = player.waitFor(3) ? player.waitFor(7) : std::nullopt;
    if (!station || !station->as<CStationInfoMsg>())
        return -1;
    player.send(CReadyMsg());
    return player.waitFor(17) ? firstTrack(*station) : -1;
}

// Two instances on one fresh PostgreSQL database, each on a port of its own, so a
// test moves the player (one socket) from one to the other as a balancer would;
// zoe has an account.
struct TwoInstances
{
    PostgresDatabase database;
    TempDir dir;
    Instance a, b;
    int portA = 0, portB = 0;

    void start()
    {
        const auto lib = dir.path() / "lib";
        writeFile(lib / "Jazz" / "station.ini", "code = axis\nname = Late Jazz\n");
        writeFile(lib / "Jazz" / "01.mp3", taggedTrack("Night Walk", "Ann", "Blue"));
        portA = velkari::test::freeLoopbackPort(SOCK_DGRAM);
        ASSERT_NO_FATAL_FAILURE(a.start(lib, database.url(), portA, false));
        portB = velkari::test::freeLoopbackPort(SOCK_DGRAM);
        ASSERT_NO_FATAL_FAILURE(b.start(lib, database.url(), portB, false));
        std::string error;
        auto store = Store::open(database.url(), error);
        ASSERT_TRUE(store) << error;
        NewUser u;
        u.name = "zoe";
        u.passwordHash = hashPassword("pw", HashCost::Minimum);
        ASSERT_TRUE(store->createUser(u));
    }
};

// Each instance on a port of its own, so the test moves the player (one socket)
// from one to the other as a balancer would. The conversation goes on wherever
// the player's datagrams land, back at a first instance that still holds an old
// copy too, and the played report counts once.
TEST(Instances, AConversationGoesOnAtWhicheverInstanceTheDatagramsReach)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    TwoInstances both;
    ASSERT_NO_FATAL_FAILURE(both.start());
    Instance &a = both.a, &b = both.b;
    const int portA = both.portA, portB = both.portB;

    // The player takes every message in order (a number skipped is never taken),
    // so each wait below also checks that the numbering went on unbroken.
    ScriptedPlayer player;
    const int track = listenAsZoe(player, portA);
    ASSERT_GT(track, 0);
    player.send(CTrackChosenMsg(track));
    ASSERT_TRUE(player.waitFor(9));

    ASSERT_TRUE(player.retarget(static_cast<uint16_t>(portB)));
    player.send(CReadyMsg());
    auto event = player.waitFor(17);
    ASSERT_TRUE(event) << "the other instance did not carry the conversation on";
    EXPECT_TRUE(b.heard("zoe session carried on from the shared store"));
    player.send(CTrackChosenMsg(track));
    ASSERT_TRUE(player.waitFor(9));

    // Back at the first instance, whose copy stopped before the second track.
    ASSERT_TRUE(player.retarget(static_cast<uint16_t>(portA)));
    player.send(CTrackPlayedMsg(static_cast<int16_t>(track), "axis"));
    player.send(CReadyMsg());
    ASSERT_TRUE(player.waitFor(17)) << "the first instance did not take the conversation back";
    EXPECT_TRUE(a.heard("zoe read again from the shared store"));
    player.send(CTrackPlayedMsg(static_cast<int16_t>(track), "axis"));
    player.send(CReadyMsg());
    ASSERT_TRUE(player.waitFor(17));

    EXPECT_FALSE(b.heard("login version")) << "the player logged in at the other instance";
    EXPECT_FALSE(a.heard("logged in again"));
    // One played report for the track chosen last; the repeat is ignored.
    EXPECT_EQ(a.server->store().counts()->played, 1);
}

// An instance died after storing a request's rows and before saving the session
// that handled it: the player repeats the request at another instance, which
// handles it again from the session as saved before. The rows are stored once.
TEST(Instances, ARequestHandledAgainAfterItsInstanceDiedStoresItsReportsOnce)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    TwoInstances both;
    ASSERT_NO_FATAL_FAILURE(both.start());
    std::string error;
    auto sessions = SessionStore::open(both.database.url(), error);
    ASSERT_TRUE(sessions) << error;

    ScriptedPlayer player;
    const int track = listenAsZoe(player, both.portA);
    ASSERT_GT(track, 0);
    const uint64_t key = sessionKey(INADDR_LOOPBACK, player.localPort());
    const SessionStore::Loaded before = sessions->load(key);
    ASSERT_EQ(before.outcome, SessionStore::Outcome::Found);
    player.send(CTrackChosenMsg(static_cast<int16_t>(track)));
    ASSERT_TRUE(player.waitFor(9));
    ASSERT_EQ(both.a.server->store().counts()->chosen, 1);

    // The first instance is gone, and the session is as it was before the
    // choice: the save that followed the rows never happened.
    both.a.server.reset();
    const SessionStore::Loaded after = sessions->load(key);
    ASSERT_EQ(after.outcome, SessionStore::Outcome::Found);
    const auto rolledBack = sessions->write({{key, after.version, before.state}}, {});
    ASSERT_TRUE(rolledBack && rolledBack->front() > 0) << sessions->lastError();

    ASSERT_TRUE(player.retarget(static_cast<uint16_t>(both.portB)));
    player.sendAgain(CTrackChosenMsg(static_cast<int16_t>(track)));
    for (int i = 0; i < 500 && !both.b.heard("chose track"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(both.b.heard("zoe session carried on from the shared store"));
    ASSERT_TRUE(both.b.heard("chose track")) << "the repeated choice was not handled again";
    // Answered once the session is saved, and its rows are stored before that.
    player.send(CReadyMsg());
    ASSERT_TRUE(player.waitFor(17));
    EXPECT_EQ(both.b.server->store().counts()->chosen, 1);
}

// Until a player's address answers, a login's answers beyond the welcome wait at
// the instance (no flood at an address that never asked). A player whose next
// datagram reaches another instance before it answered the first one still gets
// them from there.
TEST(Instances, WhatALoginHeldBackUntilThePlayerAnsweredComesFromTheInstanceItAnswers)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    TwoInstances both;
    ASSERT_NO_FATAL_FAILURE(both.start());
    Instance& b = both.b;
    const int portA = both.portA, portB = both.portB;
    PostgresDatabase& database = both.database;
    std::string error;
    auto sessions = SessionStore::open(database.url(), error);
    ASSERT_TRUE(sessions) << error;

    ScriptedPlayer player;
    ASSERT_TRUE(player.connect(static_cast<uint16_t>(portA)));
    player.send(loginAs(7, "zoe", "pw"));
    // A has welcomed the player (the welcome goes out once the session is saved)
    // and heard nothing from it since the login.
    const uint64_t key = sessionKey(0x7F000001, player.localPort());
    bool welcomed = false;
    for (int i = 0; i < 500 && !welcomed; ++i) {
        SessionStore::Loaded stored = sessions->load(key);
        const auto r = SessionRecord::decode(stored.state);
        welcomed = stored.outcome == SessionStore::Outcome::Found && r && r->link.lastOutbound >= 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(welcomed);

    ASSERT_TRUE(player.retarget(static_cast<uint16_t>(portB)));
    ASSERT_TRUE(player.waitFor(3));
    auto station = player.waitFor(7);
    EXPECT_TRUE(station && station->as<CStationInfoMsg>())
        << "the station list held back until the player answered never came";
    EXPECT_TRUE(b.heard("zoe session carried on from the shared store"));
    EXPECT_FALSE(b.heard("login version"));
}

TEST(Instances, WithLocalSessionsAPlayerWhoseInstanceStopsLogsInAtTheOther)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    PostgresDatabase database;
    TempDir dir;
    const auto lib = dir.path() / "lib";
    writeFile(lib / "Jazz" / "station.ini", "code = axis\nname = Late Jazz\n");
    const std::string trackBytes = taggedTrack("Night Walk", "Ann", "Blue");
    writeFile(lib / "Jazz" / "01.mp3", trackBytes);

    const int port = velkari::test::freeLoopbackPort(SOCK_DGRAM);
    Instance instances[2];
    for (Instance& in : instances)
        ASSERT_NO_FATAL_FAILURE(in.start(lib, database.url(), port, true));

    ScriptedPlayer player;
    ASSERT_TRUE(player.connect(static_cast<uint16_t>(port)));
    int32_t connection = 0;
    const auto login = [&](const std::string& name, const std::string& password) {
        CLoginMsg::Values v;
        v.connectionNumber = ++connection;
        v.userName = name;
        v.password = password;
        v.stationCode = "axis";
        return CLoginMsg(v);
    };
    player.send(login("", ""));
    ASSERT_TRUE(player.waitFor(3));
    CRegisterMsg::Values reg;
    reg.userName = "zoe";
    reg.password = "pw";
    reg.email = "zoe@example.org";
    player.send(CRegisterMsg(reg));
    auto accepted = player.waitFor(14);
    ASSERT_TRUE(accepted && accepted->as<CAccountAcceptedMsg>());
    ASSERT_TRUE(player.waitFor(7));

    // The kernel kept the player on one instance; that one stops.
    const int first = instances[0].heard("zoe") ? 0 : 1;
    ASSERT_TRUE(instances[first].heard("zoe"));
    ASSERT_FALSE(instances[1 - first].heard("zoe"));
    instances[first].server->stop();
    instances[first].server.reset();

    // The same socket, a new conversation: the survivor knows the account.
    player.restart();
    player.send(login("zoe", "pw"));
    auto welcome = player.waitFor(3, std::chrono::seconds(10));
    ASSERT_TRUE(welcome && welcome->as<CWelcomeMsg>());
    EXPECT_EQ(welcome->as<CWelcomeMsg>()->userId, accepted->as<CAccountAcceptedMsg>()->userId);
    auto station = player.waitFor(7);
    ASSERT_TRUE(station && station->as<CStationInfoMsg>());
    const CStationInfoMsg& info = *station->as<CStationInfoMsg>();
    ASSERT_GE(info.trackCount, 1);
    const int trackId = info.trackTable[0] | info.trackTable[1] << 8;
    player.send(CReadyMsg());
    ASSERT_TRUE(player.waitFor(17)); // the schedule's first event
    player.send(CTrackChosenMsg(trackId));
    auto stream = player.waitFor(9);
    ASSERT_TRUE(stream && stream->as<CPlayStreamMsg>());
    VelkariServer& survivor = *instances[1 - first].server;
    const std::string prefix = "http://127.0.0.1:" + std::to_string(survivor.httpPort());
    const std::string url = stream->as<CPlayStreamMsg>()->streamUrl;
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    httplib::Client http("127.0.0.1", survivor.httpPort());
    auto got = http.Get(url.substr(prefix.size()));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, trackBytes);
    EXPECT_TRUE(instances[1 - first].heard("zoe"));
}

} // namespace
} // namespace velkari::server
