// Two service instances as one service: one PostgreSQL store, one UDP port shared
// with SO_REUSEPORT. A player whose instance stops reaches the other one with the
// same socket, logs in again there as the player's reconnect does, and is served:
// its account is known and the stream address is the survivor's.

#include "fixtures.h"
#include "protocol/accountmessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/requests.h"
#include "protocol/stationmessages.h"
#include "protocol/trackmessages.h"
#include "scriptedplayer.h"
#include "server.h"
#include "storetargets.h"
#include "support/freeport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velkari::server {
namespace {

using namespace test;

// The server's log callback captures this struct by reference, so the server is declared last:
// members are destroyed in reverse order, and it goes before the mutex and log its callback uses.
struct Instance
{
    std::mutex mutex;
    std::vector<std::string> log;
    std::unique_ptr<VelkariServer> server;

    // Searches for a substring under the lock, because log lines may still be arriving while the
    // test reads them.
    bool heard(const std::string& what)
    {
        std::lock_guard lock(mutex);
        for (const std::string& line : log)
            if (line.find(what) != std::string::npos)
                return true;
        return false;
    }
};

TEST(Instances, APlayerWhoseInstanceStopsIsServedByTheOther)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    PostgresDatabase database;
    TempDir dir;
    const auto lib = dir.path() / "lib";
    writeFile(lib / "Jazz" / "station.ini", "code = axis\nname = Late Jazz\n");
    // Kept in a variable because the stream fetched at the end is compared with these bytes.
    const std::string trackBytes = taggedTrack("Night Walk", "Ann", "Blue");
    writeFile(lib / "Jazz" / "01.mp3", trackBytes);

    const int port = velkari::test::freeLoopbackPort(SOCK_DGRAM);
    Instance instances[2];
    for (Instance& in : instances) {
        Options o;
        o.library = lib.string();
        o.database = database.url();
        o.address = o.httpAddress = o.publicHost = "127.0.0.1";
        o.port = port;
        // Both instances bind the one UDP port picked above; without sharing, the second start
        // would find it taken.
        o.sharePort = true;
        // With port 0 the system picks a free HTTP port for each instance, so a stream URL shows
        // which instance made it.
        o.httpPort = 0;
        o.hashCost = HashCost::Minimum;
        o.rescanSeconds = 0;
        in.server = std::make_unique<VelkariServer>(o, [&in](const std::string& line) {
            std::lock_guard lock(in.mutex);
            in.log.push_back(line);
        });
        std::string error;
        ASSERT_TRUE(in.server->start(error)) << error;
    }

    ScriptedPlayer player;
    ASSERT_TRUE(player.connect(static_cast<uint16_t>(port)));
    int32_t connection = 0;
    // Each login takes the next connection number: the first conversation sends 1, the one after
    // the restart sends 2.
    const auto login = [&](const std::string& name, const std::string& password) {
        CLoginMsg::Values v;
        v.connectionNumber = ++connection;
        v.userName = name;
        v.password = password;
        v.stationCode = "axis";
        return CLoginMsg(v);
    };
    // There is no account yet, so the first login has no name; registration follows within the
    // same conversation.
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
    // The choice above falls back to instance 1 without looking at its log. These two checks prove
    // that exactly one instance heard the name, so the right one is stopped.
    ASSERT_TRUE(instances[first].heard("zoe"));
    ASSERT_FALSE(instances[1 - first].heard("zoe"));
    instances[first].server->stop();
    instances[first].server.reset();

    // The same socket, a new conversation: the survivor knows the account.
    player.restart();
    player.send(login("zoe", "pw"));
    auto welcome = player.waitFor(3, std::chrono::seconds(10));
    ASSERT_TRUE(welcome && welcome->as<CWelcomeMsg>());
    // The same user id as at registration shows that the account came from the shared store and
    // was not made anew.
    EXPECT_EQ(welcome->as<CWelcomeMsg>()->userId, accepted->as<CAccountAcceptedMsg>()->userId);
    auto station = player.waitFor(7);
    ASSERT_TRUE(station && station->as<CStationInfoMsg>());
    const CStationInfoMsg& info = *station->as<CStationInfoMsg>();
    ASSERT_GE(info.trackCount, 1);
    // Table entries are two bytes, low byte first: bytes 5 and 1 give 5 + 256 = 261.
    const int trackId = info.trackTable[0] | info.trackTable[1] << 8;
    player.send(CReadyMsg());
    ASSERT_TRUE(player.waitFor(17)); // the schedule's first event
    player.send(CTrackChosenMsg(trackId));
    auto stream = player.waitFor(9);
    ASSERT_TRUE(stream && stream->as<CPlayStreamMsg>());
    VelkariServer& survivor = *instances[1 - first].server;
    const std::string prefix = "http://127.0.0.1:" + std::to_string(survivor.httpPort());
    const std::string url = stream->as<CPlayStreamMsg>()->streamUrl;
    // A search that may match only at position 0 is a starts-with test; it ties the URL to the
    // survivor's own HTTP port.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    httplib::Client http("127.0.0.1", survivor.httpPort());
    // The client already holds host and port, so only the path after the prefix is requested.
    auto got = http.Get(url.substr(prefix.size()));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, trackBytes);
    // Its log did not have the name before the stop, so this entry comes from the second
    // conversation.
    EXPECT_TRUE(instances[1 - first].heard("zoe"));
}

} // namespace
} // namespace velkari::server
