// The service's end of the sealed channel, alone: what it answers to whom, what
// it lets through to the service and what it drops.

#include "channelkeyfile.h"
#include "channeltable.h"
#include "fixtures.h"
#include "support/fakeclock.h"

#include <gtest/gtest.h>
#include <thread>

namespace velkari::server {
namespace {

class SentDatagrams final : public Transport
{
public:
    void sendTo(const Address& to, std::span<const uint8_t> d) override
    {
        sent.push_back({to, std::vector<uint8_t>(d.begin(), d.end())});
    }
    std::vector<std::pair<Address, std::vector<uint8_t>>> sent;
};

class ChannelTableTest : public ::testing::Test
{
protected:
    // A player's handshake through the table: its channel, or null.
    std::optional<ChannelState> shake(const Address& from, ClientHandshake& client)
    {
        const std::size_t before = out.sent.size();
        std::vector<uint8_t> plain;
        EXPECT_EQ(table.open(from, client.hello(), plain), ChannelTable::Verdict::Answered);
        if (out.sent.size() != before + 1)
            return std::nullopt;
        return client.accept(out.sent.back().second);
    }
    ChannelTable::Verdict open(const Address& from, std::span<const uint8_t> d)
    {
        opened.clear();
        return table.open(from, d, opened);
    }

    ChannelKeyPair key = ChannelKeyPair::generate();
    velkari::test::FakeClock clock;
    SentDatagrams out;
    ChannelLimits limits;
    ChannelTable table{key, clock, out, limits};
    Address player{0x7f000001, 4000};
    Address other{0x7f000002, 4000};
    std::vector<uint8_t> opened;
};

TEST_F(ChannelTableTest, AHelloIsAnsweredOnceInSizeAndARepeatGetsTheSameAnswer)
{
    ClientHandshake client(key.publicKey);
    ASSERT_TRUE(shake(player, client));
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_LE(out.sent[0].second.size(), client.hello().size());
    EXPECT_EQ(out.sent[0].first, player);

    std::vector<uint8_t> plain;
    EXPECT_EQ(table.open(player, client.hello(), plain), ChannelTable::Verdict::Answered);
    ASSERT_EQ(out.sent.size(), 2u);
    EXPECT_EQ(out.sent[1].second, out.sent[0].second);
    EXPECT_EQ(table.counts().handshakes, 1u);
    EXPECT_EQ(table.counts().repeated, 1u);
}

TEST_F(ChannelTableTest, RecordsOpenOnceAndAPlainDatagramInTheChannelsNameIsDropped)
{
    ClientHandshake client(key.publicKey);
    std::optional<ChannelState> channel = shake(player, client);
    ASSERT_TRUE(channel);
    const std::vector<uint8_t> login = {3, 1, 0, 0, 0, 'p', 'w'};
    const std::vector<uint8_t> record = channel->seal(login);

    EXPECT_EQ(open(player, record), ChannelTable::Verdict::Opened);
    EXPECT_EQ(opened, login);
    EXPECT_EQ(open(player, record), ChannelTable::Verdict::Dropped) << "a replay was let through";
    std::vector<uint8_t> altered = channel->seal(login);
    altered.back() ^= 1;
    EXPECT_EQ(open(player, altered), ChannelTable::Verdict::Dropped);
    EXPECT_EQ(table.counts().unopened, 2u);

    EXPECT_EQ(open(player, login), ChannelTable::Verdict::Dropped);
    EXPECT_EQ(open(other, login), ChannelTable::Verdict::Plain);
    EXPECT_EQ(open(other, channel->seal(login)), ChannelTable::Verdict::NoChannel);

    // What the service sends the address goes sealed; to another, as it is.
    SealingTransport sealing(out, table);
    sealing.sendTo(player, login);
    sealing.sendTo(other, login);
    EXPECT_EQ(channel->open(out.sent[out.sent.size() - 2].second), login);
    EXPECT_EQ(out.sent.back().second, login);
}

// A forged hello from the player's address waits beside the channel: the player's
// records still open, and only a record under the new keys replaces it.
TEST_F(ChannelTableTest, ANewHelloReplacesTheChannelOnlyOnceItsFirstRecordOpens)
{
    ClientHandshake first(key.publicKey);
    std::optional<ChannelState> old = shake(player, first);
    ASSERT_TRUE(old);
    ASSERT_EQ(open(player, old->seal(std::vector<uint8_t>{9})), ChannelTable::Verdict::Opened);

    ClientHandshake second(key.publicKey);
    std::optional<ChannelState> renewed = shake(player, second);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(open(player, old->seal(std::vector<uint8_t>{9})), ChannelTable::Verdict::Opened);
    EXPECT_EQ(open(player, renewed->seal(std::vector<uint8_t>{3})), ChannelTable::Verdict::Opened);
    EXPECT_EQ(open(player, old->seal(std::vector<uint8_t>{9})), ChannelTable::Verdict::Dropped);
}

TEST_F(ChannelTableTest, AHelloForAnotherKeyIsRefusedInAFewBytes)
{
    ClientHandshake client(ChannelKeyPair::generate().publicKey);
    EXPECT_FALSE(shake(player, client));
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_TRUE(client.refusedBy(out.sent[0].second));
    EXPECT_LT(out.sent[0].second.size(), client.hello().size());
    EXPECT_FALSE(table.has(player));
}

// A flood of fresh hellos from one address costs the service a bounded number of
// handshakes a second; another address is still answered.
TEST_F(ChannelTableTest, HandshakesFromOneAddressAreLimitedPerSecond)
{
    std::vector<uint8_t> plain;
    for (int i = 0; i < 3 * limits.handshakesPerSecond; ++i) {
        ClientHandshake client(key.publicKey);
        table.open(Address{player.ip, static_cast<uint16_t>(5000 + i)}, client.hello(), plain);
    }
    EXPECT_EQ(table.counts().handshakes, static_cast<uint64_t>(limits.handshakesPerSecond));
    EXPECT_EQ(table.counts().throttled, static_cast<uint64_t>(2 * limits.handshakesPerSecond));
    ClientHandshake elsewhere(key.publicKey);
    EXPECT_TRUE(shake(other, elsewhere));
    clock.advanceMs(1000);
    ClientHandshake later(key.publicKey);
    EXPECT_TRUE(shake(player, later));
}

// Hellos from many forged sources, none made for our key: refused, and once
// their second is over nothing of them is kept.
TEST_F(ChannelTableTest, RefusedHellosFromManySourcesLeaveNothingBehind)
{
    std::vector<uint8_t> plain;
    for (uint32_t i = 0; i < 500; ++i) {
        ClientHandshake forged(ChannelKeyPair::generate().publicKey);
        table.open(Address{0x0a000000 + i, 9}, forged.hello(), plain);
    }
    EXPECT_EQ(table.counts().refused, 500u);
    clock.advanceSeconds(2);
    table.tick();
    EXPECT_EQ(table.addressesKept(), 0u);
}

TEST_F(ChannelTableTest, IdleChannelsAndUnusedHandshakesAreForgotten)
{
    ClientHandshake used(key.publicKey), unused(key.publicKey);
    std::optional<ChannelState> channel = shake(player, used);
    ASSERT_TRUE(channel);
    ASSERT_EQ(open(player, channel->seal(std::vector<uint8_t>{1})), ChannelTable::Verdict::Opened);
    ASSERT_TRUE(shake(other, unused));

    clock.advanceSeconds(limits.unusedHandshakeSeconds);
    table.tick();
    EXPECT_TRUE(table.has(player));
    std::vector<uint8_t> plain;
    const std::size_t before = out.sent.size();
    table.open(other, unused.hello(), plain);
    ASSERT_EQ(out.sent.size(), before + 1);
    EXPECT_EQ(table.counts().repeated, 0u) << "a forgotten handshake was answered from memory";

    clock.advanceSeconds(limits.idleSeconds);
    table.tick();
    EXPECT_FALSE(table.has(player));
}

// Once its session has gone (a goodbye, or served elsewhere), a channel is kept
// only as long as a handshake waits for its login: then the address is free for
// a plain player again.
TEST_F(ChannelTableTest, AChannelWithoutASessionIsForgottenOnceUnused)
{
    ClientHandshake client(key.publicKey);
    std::optional<ChannelState> channel = shake(player, client);
    ASSERT_TRUE(channel);
    ASSERT_EQ(open(player, channel->seal(std::vector<uint8_t>{1})), ChannelTable::Verdict::Opened);
    bool session = true;
    const auto holds = [&](const Address&) { return session; };

    clock.advanceSeconds(limits.unusedHandshakeSeconds);
    table.tick(holds);
    EXPECT_TRUE(table.has(player)) << "a channel with its session was forgotten";
    ASSERT_EQ(open(player, channel->seal(std::vector<uint8_t>{7})), ChannelTable::Verdict::Opened);
    session = false;
    clock.advanceSeconds(limits.unusedHandshakeSeconds - 1);
    table.tick(holds);
    EXPECT_TRUE(table.has(player)) << "forgotten while a login could still come";
    clock.advanceSeconds(1);
    table.tick(holds);
    EXPECT_FALSE(table.has(player));
    const std::vector<uint8_t> plainLogin = {3, 1, 0, 0, 0};
    EXPECT_EQ(open(player, plainLogin), ChannelTable::Verdict::Plain);
}

// The channel as the shared store keeps it: another table takes it back and the
// player's next record opens there.
TEST_F(ChannelTableTest, AStoredChannelOpensAtAnotherInstance)
{
    ClientHandshake client(key.publicKey);
    std::optional<ChannelState> channel = shake(player, client);
    ASSERT_TRUE(channel);
    ASSERT_EQ(open(player, channel->seal(std::vector<uint8_t>{1})), ChannelTable::Verdict::Opened);
    std::optional<std::vector<uint8_t>> stored = table.stored(player);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(table.stored(other));

    SentDatagrams otherOut;
    ChannelTable survivor(key, clock, otherOut);
    EXPECT_FALSE(survivor.restore(player, std::span(*stored).first(10)));
    // Sealed at rest: no other service key opens it, nor another address's row.
    ChannelTable stranger(ChannelKeyPair::generate(), clock, otherOut);
    EXPECT_FALSE(stranger.restore(player, *stored));
    EXPECT_FALSE(survivor.restore(other, *stored));
    EXPECT_FALSE(survivor.has(other));
    ASSERT_TRUE(survivor.restore(player, *stored));
    std::vector<uint8_t> plain;
    EXPECT_EQ(survivor.open(player, channel->seal(std::vector<uint8_t>{2}), plain),
              ChannelTable::Verdict::Opened);
    EXPECT_EQ(plain, std::vector<uint8_t>{2});
    EXPECT_EQ(channel->open(*survivor.seal(player, std::vector<uint8_t>{5})),
              std::vector<uint8_t>{5});
}

// Instances started together on one key file: each gets the whole key, and the
// same one; none reads a file half written.
TEST(ChannelKeyFile, InstancesStartingAtOnceShareOneKey)
{
    test::TempDir dir;
    const std::string path = (dir.path() / "channel.key").string();
    std::vector<std::optional<LoadedChannelKey>> loaded(8);
    std::vector<std::string> errors(loaded.size());
    std::vector<std::thread> starts;
    for (std::size_t i = 0; i < loaded.size(); ++i)
        starts.emplace_back([&, i] { loaded[i] = loadOrMakeChannelKey(path, errors[i]); });
    for (std::thread& t : starts)
        t.join();
    int made = 0;
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        ASSERT_TRUE(loaded[i]) << errors[i];
        EXPECT_EQ(loaded[i]->key.publicKey, loaded[0]->key.publicKey);
        made += loaded[i]->made;
    }
    EXPECT_EQ(made, 1);
}

} // namespace
} // namespace velkari::server
