#pragma once
// The service's end of the sealed channel (platform/channelcrypto.h), one per
// player address, in front of the service: open() turns what came in into the
// design's datagram, and SealingTransport seals what goes out to an address
// that has a channel. An address without one speaks the plain wire as before;
// one with a channel is heard only through it, so a forged plain datagram in
// its name changes nothing.
//
// Before a handshake is done an outsider can only make the service answer: one
// answer no larger than the hello (half of it), the same answer for a repeated
// hello, a few handshakes a second an address, a bounded table. A new hello from
// an address with a channel waits beside it until a record opens under it, so a
// forged hello cannot break a channel either. Runs on the datagram loop only.

#include "platform/channelcrypto.h"
#include "platform/clock.h"
#include "ports.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace velkari::server {

struct ChannelLimits
{
    std::size_t maxChannels = 10000;
    std::size_t maxPerAddress = 100;
    // Handshakes (new hellos, each costing three curve operations) an address may
    // start in a second; the rest are dropped, and their players say hello again.
    int handshakesPerSecond = 20;
    // A channel nobody has used for this long is forgotten: its session is gone.
    int idleSeconds = 100;
    // A handshake whose player never sent a record.
    int unusedHandshakeSeconds = 20;
};

class ChannelTable
{
public:
    ChannelTable(ChannelKeyPair key, const Clock& clock, Transport& out, ChannelLimits limits = {});

    enum class Verdict
    {
        Plain,     // the design's wire from an address without a channel: as it came
        Opened,    // a record opened: the datagram inside is in plain
        Answered,  // a handshake datagram, answered or dropped; nothing for the service
        NoChannel, // a record from an address this instance has no channel for
        Dropped,   // forged, altered, replayed, or plain where a channel is
    };
    Verdict open(const Address& from, std::span<const uint8_t> datagram,
                 std::vector<uint8_t>& plain);
    // The sealed form of a datagram for an address with a channel; null without one.
    std::optional<std::vector<uint8_t>> seal(const Address& to, std::span<const uint8_t> datagram);

    // The channel as the shared session store keeps it, and as another instance
    // takes it back: sealed under a key derived from the service's secret key, which
    // every instance has and the database does not, and bound to the address.
    std::optional<std::vector<uint8_t>> stored(const Address& of) const;
    bool restore(const Address& of, std::span<const uint8_t> stored);
    bool has(const Address& of) const;

    // Forgets idle channels and unused handshakes; a few times a second. With
    // holds, a channel whose address has no session here (it said goodbye, or
    // another instance serves it) is forgotten once unused as long as a handshake
    // may wait for its login, so a plain player may use the address again.
    void tick(const std::function<bool(const Address&)>& holds = {});

    const ChannelKeyPair& key() const { return m_key; }
    // Addresses the table keeps anything for (channels, handshake rates).
    std::size_t addressesKept() const { return m_perAddress.size() + m_rates.size(); }
    struct Counts
    {
        uint64_t handshakes = 0;   // answered with a new channel
        uint64_t repeated = 0;     // a hello answered again from memory
        uint64_t refused = 0;      // hellos not made for our key
        uint64_t throttled = 0;    // hellos over an address's rate or the table's bound
        uint64_t unopened = 0;     // records that failed to open (altered, replayed, forged)
        uint64_t plainDropped = 0; // plain datagrams to an address with a channel
    };
    const Counts& counts() const { return m_counts; }

private:
    struct Handshake
    {
        ChannelKey playerKey{};
        std::vector<uint8_t> answer;
        ChannelState state;
        int64_t madeMs = 0;
    };
    struct Entry
    {
        std::optional<ChannelState> current;
        ChannelKey currentPlayerKey{};
        std::vector<uint8_t> currentAnswer;
        std::optional<Handshake> pending;
        int64_t usedMs = 0;
    };
    struct RateWindow
    {
        int64_t secondStartMs = 0;
        int started = 0;
    };

    void onHello(const Address& from, std::span<const uint8_t> hello);
    bool mayStartHandshake(const Address& from, bool newEntry);
    void erase(std::unordered_map<Address, Entry, AddressHash>::iterator it);

    ChannelKeyPair m_key;
    ChannelKey m_storeKey{};
    const Clock& m_clock;
    Transport& m_out;
    ChannelLimits m_limits;
    std::unordered_map<Address, Entry, AddressHash> m_entries;
    std::unordered_map<uint32_t, std::size_t> m_perAddress;
    std::unordered_map<uint32_t, RateWindow> m_rates;
    Counts m_counts;
};

// Seals every datagram to an address with a channel; the rest go as they are.
class SealingTransport final : public Transport
{
public:
    SealingTransport(Transport& inner, ChannelTable& channels)
        : m_inner(inner), m_channels(channels)
    {
    }
    void sendTo(const Address& to, std::span<const uint8_t> datagram) override;

private:
    Transport& m_inner;
    ChannelTable& m_channels;
};

} // namespace velkari::server
