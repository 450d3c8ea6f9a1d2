// The sealed channel against the real server on loopback: a scripted player whose
// socket seals as the player's does, behind a relay that records what a listener
// on the path sees.

#include "fixtures.h"
#include "passwords.h"
#include "protocol/accountmessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/requests.h"
#include "protocol/stationmessages.h"
#include "scriptedplayer.h"
#include "server.h"
#include "serviceinstance.h"
#include "store.h"
#include "storetargets.h"
#include "support/freeport.h"
#include "support/lossyrelay.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace velkari::server {
namespace {

using namespace test;

constexpr const char* kPassword = "Tr0ub4dor&3xyz";

CLoginMsg loginAs(const std::string& name, const std::string& password)
{
    CLoginMsg::Values v;
    v.connectionNumber = 7;
    v.userName = name;
    v.password = password;
    v.stationCode = "axis";
    return CLoginMsg(v);
}

bool contains(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// An instance of the service whose sealed channel keeps its key in `key`.
struct Instance : ServiceInstance
{
    void start(const std::filesystem::path& lib, const std::string& store,
               const std::filesystem::path& key, int port = 0)
    {
        ServiceInstance::start(lib, store, port, [&](Options& o) { o.channelKey = key.string(); });
    }
};

void addUser(Store& store, const std::string& name)
{
    NewUser u;
    u.name = name;
    u.passwordHash = hashPassword(kPassword, HashCost::Minimum);
    ASSERT_TRUE(store.createUser(u));
}

ChannelKey publicKeyOf(const std::filesystem::path& keyFile)
{
    std::ifstream in(keyFile.string() + ".pub");
    std::string line;
    std::getline(in, line);
    return ParseChannelKey(line).value_or(ChannelKey{});
}

class Channel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lib = dir.path() / "lib";
        writeFile(lib / "Jazz" / "station.ini", "code = axis\nname = Late Jazz\n");
        writeFile(lib / "Jazz" / "01.mp3", taggedTrack("Night Walk", "Ann", "Blue"));
        keyFile = dir.path() / "channel.key";
        ASSERT_NO_FATAL_FAILURE(service.start(lib, (dir.path() / "store.db").string(), keyFile));
        ASSERT_NO_FATAL_FAILURE(addUser(service.server->store(), "zoe"));
        serviceKey = publicKeyOf(keyFile);
    }

    TempDir dir;
    std::filesystem::path lib, keyFile;
    Instance service;
    ChannelKey serviceKey{};
};

TEST_F(Channel, TheKeyFileIsTheOwnersOnlyAndItsPublicHalfIsLogged)
{
    struct stat st
    {
    };
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(serviceKey, ChannelKey{});
    EXPECT_TRUE(service.heard(ChannelKeyText(serviceKey)));

    // The next start reads the same key; a file others may read is refused.
    Instance again;
    ASSERT_NO_FATAL_FAILURE(again.start(lib, (dir.path() / "store2.db").string(), keyFile));
    EXPECT_EQ(publicKeyOf(keyFile), serviceKey);
    again.server.reset();
    ::chmod(keyFile.c_str(), 0644);
    Options o;
    o.library = lib.string();
    o.database = (dir.path() / "store3.db").string();
    o.address = o.httpAddress = "127.0.0.1";
    o.port = o.httpPort = 0;
    o.channelKey = keyFile.string();
    VelkariServer refused(o, [](const std::string&) {});
    std::string error;
    EXPECT_FALSE(refused.start(error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
}

// What crosses the wire during a login and an "already registered" check, the
// two requests that carry the password: in clear on the plain wire, nowhere when
// sealed. The plain row shows the search finds what is there.
TEST_F(Channel, APasswordCrossesTheWireOnlyOnThePlainWire)
{
    for (bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        velkari::test::LossyRelay relay(1, {0, 0, 0});
        relay.recording = true;
        ScriptedPlayer player;
        ASSERT_TRUE(player.connect(relay.clientSidePort()));
        relay.attach(player.localPort(), static_cast<uint16_t>(service.server->udpPort()));
        std::atomic<bool> stop{false};
        std::thread pump([&] {
            while (!stop) {
                relay.tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        if (sealed)
            player.seal(serviceKey);
        // "I'm already registered", then the login of the next start.
        player.send(loginAs("", ""));
        const bool welcomed = player.waitFor(3).has_value();
        player.send(CExistingAccountMsg("zoe", kPassword));
        const bool accepted = player.waitFor(14).has_value();
        player.send(CGoodbyeMsg());
        player.restart();
        player.send(loginAs("zoe", kPassword));
        const bool loggedIn = player.waitFor(7).has_value();
        player.send(CGoodbyeMsg());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
        pump.join();

        EXPECT_TRUE(welcomed);
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(loggedIn);
        const bool passwordSeen = std::any_of(relay.seen.begin(), relay.seen.end(),
                                              [](const auto& d) { return contains(d, kPassword); });
        EXPECT_EQ(passwordSeen, !sealed);
        if (sealed) {
            EXPECT_TRUE(std::none_of(relay.seen.begin(), relay.seen.end(), [](const auto& d) {
                return contains(d, "Late Jazz");
            })) << "the station list went in clear";
            for (const std::vector<uint8_t>& d : relay.seen)
                EXPECT_NE(ChannelDatagramKind(d), ChannelDatagram::Plain);
        }
    }
}

TEST_F(Channel, AWrongKeyGetsARefusalAndNoSession)
{
    ScriptedPlayer player;
    ASSERT_TRUE(player.connect(static_cast<uint16_t>(service.server->udpPort())));
    player.seal(ChannelKeyPair::generate().publicKey);
    player.send(loginAs("zoe", kPassword));
    EXPECT_FALSE(player.next(std::chrono::milliseconds(700)));
    EXPECT_TRUE(player.keyRefused());
    EXPECT_FALSE(service.heard("login version"));
    EXPECT_TRUE(service.heard("refused a sealed hello made for another service key"));
}

// A service with a key answers a plain-wire player beside a sealed one; once an
// address has a channel, a plain datagram in its name is not heard.
TEST_F(Channel, PlainPlayersAreServedBesideSealedOnes)
{
    ScriptedPlayer plain, sealedPlayer;
    ASSERT_TRUE(plain.connect(static_cast<uint16_t>(service.server->udpPort())));
    ASSERT_TRUE(sealedPlayer.connect(static_cast<uint16_t>(service.server->udpPort())));
    sealedPlayer.seal(serviceKey);
    sealedPlayer.send(loginAs("zoe", kPassword));
    ASSERT_TRUE(sealedPlayer.waitFor(3));
    plain.send(loginAs("zoe", kPassword));
    EXPECT_TRUE(plain.waitFor(3)) << "the plain wire went unanswered";
    EXPECT_TRUE(sealedPlayer.waitFor(7)) << "the sealed conversation stopped";
}

// Two instances on one shared store, one key file: the channel's keys travel with
// the session, so the player's sealed conversation goes on at the other.
TEST(ChannelInstances, ASealedConversationGoesOnAtTheOtherInstance)
{
    if (!postgresCluster())
        GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
    PostgresDatabase database;
    TempDir dir;
    const auto lib = dir.path() / "lib";
    writeFile(lib / "Jazz" / "station.ini", "code = axis\nname = Late Jazz\n");
    writeFile(lib / "Jazz" / "01.mp3", taggedTrack("Night Walk", "Ann", "Blue"));
    const auto keyFile = dir.path() / "channel.key";
    Instance a, b;
    const int portA = velkari::test::freeLoopbackPort(SOCK_DGRAM);
    ASSERT_NO_FATAL_FAILURE(a.start(lib, database.url(), keyFile, portA));
    const int portB = velkari::test::freeLoopbackPort(SOCK_DGRAM);
    ASSERT_NO_FATAL_FAILURE(b.start(lib, database.url(), keyFile, portB));
    ASSERT_NO_FATAL_FAILURE(addUser(a.server->store(), "zoe"));

    ScriptedPlayer player;
    ASSERT_TRUE(player.connect(static_cast<uint16_t>(portA)));
    player.seal(publicKeyOf(keyFile));
    player.send(loginAs("zoe", kPassword));
    ASSERT_TRUE(player.waitFor(3));
    ASSERT_TRUE(player.waitFor(7));
    player.send(CReadyMsg());
    ASSERT_TRUE(player.waitFor(17));

    ASSERT_TRUE(player.retarget(static_cast<uint16_t>(portB)));
    player.send(CReadyMsg());
    EXPECT_TRUE(player.waitFor(17)) << "the other instance did not carry the channel on";
    EXPECT_TRUE(b.heard("zoe session carried on from the shared store"));
    EXPECT_FALSE(b.heard("login version")) << "the player logged in again";
}

} // namespace
} // namespace velkari::server
