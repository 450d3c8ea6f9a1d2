// The sealed channel's handshake and records, both halves in one process.

#include "platform/channelcrypto.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

struct Pair
{
    ChannelState player, service;
};

Pair handshake(const ChannelKeyPair& serviceKey)
{
    ClientHandshake client(serviceKey.publicKey);
    std::optional<ServiceHandshake> made = AnswerHello(serviceKey, client.hello());
    EXPECT_TRUE(made);
    std::optional<ChannelState> player = client.accept(made->answer);
    EXPECT_TRUE(player);
    return {*player, made->state};
}

std::vector<uint8_t> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(ChannelKeyText, ReadsWhatAPersonCopiesAndNothingElse)
{
    const ChannelKey key = ChannelKeyPair::generate().publicKey;
    const std::string b64 = ChannelKeyText(key);
    ASSERT_EQ(b64.size(), 44u);
    std::string hex;
    for (uint8_t b : key) {
        static const char d[] = "0123456789abcdef";
        hex += d[b >> 4];
        hex += d[b & 15];
    }
    struct Case
    {
        const char* name;
        std::string text;
        bool reads;
    } cases[] = {
        {"base64", b64, true},
        {"base64 without padding", b64.substr(0, 43), true},
        {"hex", hex, true},
        {"base64 cut short", b64.substr(0, 40), false},
        {"hex with one digit more", hex + "0", false},
        {"text after the key", b64 + "x", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ChannelKey> read = ParseChannelKey(c.text);
        ASSERT_EQ(read.has_value(), c.reads);
        if (read) {
            EXPECT_EQ(*read, key);
        }
    }
}

TEST(ChannelHandshake, BothSidesGetTheSameChannelAndTheAnswerIsSmallerThanTheHello)
{
    const ChannelKeyPair serviceKey = ChannelKeyPair::generate();
    ClientHandshake client(serviceKey.publicKey);
    EXPECT_EQ(client.hello().size(), kChannelHelloSize);
    std::optional<ServiceHandshake> made = AnswerHello(serviceKey, client.hello());
    ASSERT_TRUE(made);
    EXPECT_LT(made->answer.size(), client.hello().size());
    std::optional<ChannelState> player = client.accept(made->answer);
    ASSERT_TRUE(player);

    const auto login = bytes("login with a password");
    std::vector<uint8_t> sealed = player->seal(login);
    EXPECT_EQ(sealed.size(), login.size() + kChannelRecordOverhead);
    EXPECT_EQ(made->state.open(sealed), login);
    const auto welcome = bytes("welcome");
    EXPECT_EQ(player->open(made->state.seal(welcome)), welcome);
}

// The service proves it holds its key: an answer made with another key, or for
// another hello, opens nothing; a hello made for another key is not answered.
TEST(ChannelHandshake, OnlyTheKeysOwnerAnswersAndOnlyThisHello)
{
    const ChannelKeyPair serviceKey = ChannelKeyPair::generate();
    const ChannelKeyPair impostor = ChannelKeyPair::generate();
    ClientHandshake client(serviceKey.publicKey);
    ClientHandshake other(serviceKey.publicKey);

    EXPECT_FALSE(AnswerHello(impostor, client.hello())) << "a hello for another key was answered";
    std::vector<uint8_t> wrongKeyAnswer = AnswerHello(serviceKey, client.hello())->answer;
    std::optional<ServiceHandshake> forOther = AnswerHello(serviceKey, other.hello());
    ASSERT_TRUE(forOther);
    EXPECT_FALSE(client.accept(forOther->answer)) << "the answer to another hello was taken";
    wrongKeyAnswer[20] ^= 1;
    EXPECT_FALSE(client.accept(wrongKeyAnswer)) << "an altered answer was taken";

    // A hello made against an impostor's key: the real service refuses it.
    ClientHandshake fooled(impostor.publicKey);
    EXPECT_FALSE(AnswerHello(serviceKey, fooled.hello()));
    EXPECT_TRUE(fooled.refusedBy(RefuseHello(fooled.hello())));
    EXPECT_FALSE(client.refusedBy(RefuseHello(fooled.hello())));
}

// The receiver takes each counter once within its window; a record that was
// altered anywhere opens nothing and changes nothing.
TEST(ChannelRecords, EachRecordOpensOnceAndAlteredOnesNever)
{
    Pair p = handshake(ChannelKeyPair::generate());
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 70; ++i)
        records.push_back(p.player.seal(bytes("n" + std::to_string(i))));

    struct Step
    {
        int record;
        bool opens;
    } steps[] = {
        {1, true},   // out of order: the first is still to come
        {0, true},   // within the window
        {0, false},  // replayed
        {69, true},  // a jump ahead
        {4, false},  // now more than 64 behind
        {10, true},  // 59 behind, not seen yet
        {10, false}, // replayed
        {69, false}, // replayed
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("record " + std::to_string(s.record));
        EXPECT_EQ(p.service.open(records[static_cast<std::size_t>(s.record)]).has_value(), s.opens);
    }

    std::vector<uint8_t> fresh = p.player.seal(bytes("fresh"));
    for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{30}, fresh.size() - 1}) {
        std::vector<uint8_t> altered = fresh;
        altered[at] ^= 0x40;
        EXPECT_FALSE(p.service.open(altered)) << "altered at byte " << at;
    }
    EXPECT_FALSE(p.service.open(std::span(fresh).first(kChannelRecordOverhead - 1)));
    EXPECT_TRUE(p.service.open(fresh)) << "a failed open changed the state";
}

// Stored and carried on by another instance: the channel goes on in both
// directions, and the new sender's counters are past the old one's.
TEST(ChannelRecords, AStoredChannelGoesOnElsewhere)
{
    Pair p = handshake(ChannelKeyPair::generate());
    EXPECT_TRUE(p.service.open(p.player.seal(bytes("login"))));
    const std::vector<uint8_t> stored = p.service.encode();
    // The first instance sends on after it was stored.
    std::vector<uint8_t> late = p.service.seal(bytes("late"));

    std::optional<ChannelState> decoded = ChannelState::decode(stored);
    ASSERT_TRUE(decoded);
    ChannelState elsewhere = decoded->carriedOn();
    EXPECT_GT(elsewhere.sent(), p.service.sent());
    EXPECT_EQ(p.player.open(late), bytes("late"));
    EXPECT_EQ(p.player.open(elsewhere.seal(bytes("next"))), bytes("next"));
    EXPECT_EQ(elsewhere.open(p.player.seal(bytes("ready"))), bytes("ready"));
    EXPECT_FALSE(ChannelState::decode(std::span(stored).first(stored.size() - 1)));
}

} // namespace
} // namespace velkari
