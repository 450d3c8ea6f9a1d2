#pragma once
// The sealed channel under the service's datagrams, the same code on both sides.
// The player knows the service's long-term public key; it sends a hello with a
// fresh key of its own, the service answers with a fresh key of its own, and
// from then on every datagram in both directions is one sealed record
// (XChaCha20-Poly1305). The player proves nothing about itself (the login does
// that inside); the service proves it holds its secret key, since the session
// keys come from both the player's key against the service's long-term key and
// the two fresh keys. A recorded conversation stays sealed when the long-term
// key leaks later.
//
// Channel datagrams start with a byte no message type of the design's wire uses
// (those are 0 to 22), so a service tells them from the plain wire by that byte.
//
//   hello    C1 01 | player key (32) | tag (16) | zeros up to 128 bytes
//   answer   C2 01 | service key (32) | tag (16)                   50 bytes
//   refusal  C3 01 | first 8 bytes of the hello's player key        10 bytes
//   record   C4 | nonce (24: counter, 8 little-endian, then 16 of the sender's) | sealed
//
// The hello is padded to more than the answer, so a forged sender address gets
// back no more than was sent in its name. A refusal says the hello was not made
// for this service's key; it is not authenticated, so the player only shows it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkari {

inline constexpr uint8_t kChannelHello = 0xC1;
inline constexpr uint8_t kChannelAnswer = 0xC2;
inline constexpr uint8_t kChannelRefusal = 0xC3;
inline constexpr uint8_t kChannelRecord = 0xC4;
inline constexpr uint8_t kChannelVersion = 1;
inline constexpr std::size_t kChannelKeySize = 32;
inline constexpr std::size_t kChannelHelloSize = 128;
inline constexpr std::size_t kChannelAnswerSize = 50;
inline constexpr std::size_t kChannelRefusalSize = 10;
// What a record adds to the datagram it carries.
inline constexpr std::size_t kChannelRecordOverhead = 1 + 24 + 16;

using ChannelKey = std::array<uint8_t, kChannelKeySize>;

// libsodium's start-up, once per process; false when it cannot start (no
// randomness), and nothing of the channel works then.
bool ChannelCryptoReady();

struct ChannelKeyPair
{
    ChannelKey publicKey{};
    ChannelKey secretKey{};

    static ChannelKeyPair generate();
    // The pair of a stored secret key.
    static ChannelKeyPair fromSecret(const ChannelKey& secret);
};

// A key as a person copies it: standard base64 (44 characters, the padding may
// be left off) or 64 hexadecimal digits. Null for anything else.
std::optional<ChannelKey> ParseChannelKey(std::string_view text);
// Standard base64 with its padding.
std::string ChannelKeyText(const ChannelKey& key);

enum class ChannelDatagram
{
    Plain, // the design's wire
    Hello,
    Answer,
    Refusal,
    Record,
};
ChannelDatagram ChannelDatagramKind(std::span<const uint8_t> datagram);

// One side's keys and counters for an open channel. Records carry a counter
// that grows with each one sent; the receiver takes each counter once, within a
// window of the last 64 below the highest it took, so a replayed or long-delayed
// record is dropped. The nonce's other 16 bytes are the sender's own, drawn when
// its state is made or carried to another instance, so two instances that send
// from one stored state never seal with the same nonce.
class ChannelState
{
public:
    ChannelState() = default;
    ChannelState(const ChannelKey& sendKey, const ChannelKey& receiveKey);

    std::vector<uint8_t> seal(std::span<const uint8_t> datagram);
    // The datagram inside, or null when the record is short, forged, altered or
    // a counter already taken.
    std::optional<std::vector<uint8_t>> open(std::span<const uint8_t> record);

    // For the shared session store: the keys, the counters and the window.
    std::vector<uint8_t> encode() const;
    static std::optional<ChannelState> decode(std::span<const uint8_t> bytes);
    // The state as another instance carries it on: its counter jumps far past
    // anything the first instance may have sent since it was stored, and it draws
    // its own nonce bytes.
    ChannelState carriedOn() const;

    uint64_t sent() const { return m_sent; }
    uint64_t highestTaken() const { return m_highest; }

private:
    ChannelKey m_sendKey{};
    ChannelKey m_receiveKey{};
    std::array<uint8_t, 16> m_nonceTail{};
    uint64_t m_sent = 0;
    uint64_t m_highest = 0;
    uint64_t m_window = 0; // bit i: counter m_highest - 1 - i was taken
};

// The player's half of one handshake: a fresh key pair against the service's key.
class ClientHandshake
{
public:
    explicit ClientHandshake(const ChannelKey& serviceKey);

    // The same bytes every time: a repeated hello is the same hello.
    const std::vector<uint8_t>& hello() const { return m_hello; }
    // The channel, when the answer is the service's to this hello.
    std::optional<ChannelState> accept(std::span<const uint8_t> answer) const;
    // A refusal of this hello.
    bool refusedBy(std::span<const uint8_t> refusal) const;

private:
    ChannelKey m_serviceKey{};
    ChannelKeyPair m_own;
    ChannelKey m_esSend{}, m_esReceive{};
    std::vector<uint8_t> m_hello;
};

// The service's half: the answer to send and the channel, or null when the hello
// was not made for this key (or is not a hello).
struct ServiceHandshake
{
    std::vector<uint8_t> answer;
    ChannelState state;
};
std::optional<ServiceHandshake> AnswerHello(const ChannelKeyPair& service,
                                            std::span<const uint8_t> hello);
// The player key a hello carries (null when it is no hello), and the refusal of it.
std::optional<ChannelKey> HelloKey(std::span<const uint8_t> hello);
std::vector<uint8_t> RefuseHello(std::span<const uint8_t> hello);

} // namespace velkari
