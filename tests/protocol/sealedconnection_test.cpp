// The connection over the sealed socket, with the service's half of the channel
// played by the test: what leaves the player, what the face says.

#include "connectionfixture.h"
#include "platform/sealedsocket.h"

#include <algorithm>

namespace velkari::test {
namespace {

class SealedConnection : public ::testing::Test
{
protected:
    SealedConnection()
    {
        setField(settings.userName, "alice");
        setField(settings.password, "secret-words");
        settings.accountConfirmed = 1;
        settings.userId = 77;
        conn.setReconnectSchedule(ReconnectSchedule([] { return 0.0; }));
        sealed.setServiceKey(service.publicKey);
    }

    // The service's answer to the hello the player sent last.
    void answerHello()
    {
        ASSERT_FALSE(wire.sent.empty());
        std::optional<ServiceHandshake> made = AnswerHello(service, wire.sent.back());
        ASSERT_TRUE(made);
        channel = std::move(made->state);
        wire.inbound.push_back(made->answer);
    }
    void deliverSealed(const std::vector<uint8_t>& datagram)
    {
        wire.inbound.push_back(channel->seal(datagram));
        conn.Poll();
    }
    bool saidNotEncrypted() const
    {
        return std::any_of(fake.calls.begin(), fake.calls.end(), [](const std::string& c) {
            return c.find("Not encrypted") != std::string::npos;
        });
    }

    ChannelKeyPair service = ChannelKeyPair::generate();
    std::optional<ChannelState> channel;
    FakeDatagramSocket wire;
    SealedSocket sealed{wire};
    FakeClock clock;
    SettingsRecord settings{};
    RecordingPrompts prompts;
    RecordingProtocolPorts fake;
    CServerSocket conn{sealed, clock, settings, prompts, fake.ports()};
};

TEST_F(SealedConnection, TheLoginWaitsForTheHandshakeAndGoesSealed)
{
    conn.Connect();
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(ChannelDatagramKind(wire.sent[0]), ChannelDatagram::Hello);
    // The login is repeated as the design says; the hello with it, the same bytes.
    clock.advanceSeconds(2);
    conn.Poll();
    ASSERT_EQ(wire.sent.size(), 2u);
    EXPECT_EQ(wire.sent[1], wire.sent[0]);

    ASSERT_NO_FATAL_FAILURE(answerHello());
    wire.sent.clear();
    conn.Poll();
    ASSERT_EQ(wire.sent.size(), 1u) << "the kept login was not sent once";
    std::optional<std::vector<uint8_t>> login = channel->open(wire.sent[0]);
    ASSERT_TRUE(login);
    EXPECT_EQ(typeOf(*login), 3);
    const std::string password = "secret-words";
    EXPECT_EQ(
        std::search(wire.sent[0].begin(), wire.sent[0].end(), password.begin(), password.end()),
        wire.sent[0].end());

    deliverSealed(serverDatagram(3, 1, "4d000000"));
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
    EXPECT_FALSE(saidNotEncrypted());
    // Everything from here is sealed, acknowledgements included.
    for (const auto& d : wire.sent)
        EXPECT_EQ(ChannelDatagramKind(d), ChannelDatagram::Record);
}

// Once sealed, a datagram that does not open never reaches the conversation:
// a replayed, altered or plain one is dropped and counted.
TEST_F(SealedConnection, WhatDoesNotOpenIsDroppedAndCounted)
{
    conn.Connect();
    ASSERT_NO_FATAL_FAILURE(answerHello());
    conn.Poll();
    const std::vector<uint8_t> welcome = channel->seal(serverDatagram(3, 1, "4d000000"));
    std::vector<uint8_t> altered = welcome;
    altered[10] ^= 1;
    for (const std::vector<uint8_t>& bad : {altered, serverDatagram(3, 1, "4d000000")}) {
        wire.inbound.push_back(bad);
        conn.Poll();
    }
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_EQ(sealed.dropped(), 2u);

    wire.inbound.push_back(welcome);
    conn.Poll();
    ASSERT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
    const std::vector<uint8_t> station = channel->seal(serverDatagram(8, 2, "0148690000"));
    wire.inbound.push_back(station);
    wire.inbound.push_back(station);
    conn.Poll();
    EXPECT_EQ(conn.lastInboundSeq(), 2);
    EXPECT_EQ(sealed.dropped(), 3u) << "the replay was not dropped";
}

// A service that holds another key refuses the hello; after the usual attempts
// the face says why instead of only that nothing answered.
TEST_F(SealedConnection, AWrongKeyIsSaidAfterTheUsualAttempts)
{
    sealed.setServiceKey(ChannelKeyPair::generate().publicKey);
    conn.Connect();
    for (int attempt = 0; attempt < kMaxTransmissions; ++attempt) {
        ASSERT_FALSE(AnswerHello(service, wire.sent.back()));
        wire.inbound.push_back(RefuseHello(wire.sent.back()));
        clock.advanceSeconds(2);
        conn.Poll();
    }
    EXPECT_TRUE(conn.retryWaiting());
    const std::vector<std::string> headlines = fake.callsOf("SetHeadline");
    ASSERT_FALSE(headlines.empty());
    EXPECT_NE(headlines.back().find("key does not match"), std::string::npos) << headlines.back();
}

// Without a key the wire is the design's, byte for byte, and the face says once
// that it is not encrypted.
TEST_F(SealedConnection, WithoutAKeyTheWireIsPlainAndTheFaceSaysSo)
{
    sealed.setServiceKey(std::nullopt);
    conn.Connect();
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(typeOf(wire.sent[0]), 3);
    wire.inbound.push_back(serverDatagram(3, 1, "4d000000"));
    conn.Poll();
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
    EXPECT_TRUE(saidNotEncrypted());
}

} // namespace
} // namespace velkari::test
