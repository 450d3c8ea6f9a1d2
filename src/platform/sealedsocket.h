#pragma once
// A datagram socket that seals what it carries (channelcrypto.h) once it is
// given the service's key; without one it passes everything through unchanged,
// the design's plain wire. The first send of a conversation sends the hello
// instead and keeps the datagram; the answer opens the channel and what was kept
// goes out sealed. A send while the answer is awaited sends the same hello again
// (the caller's retransmissions drive the handshake's). Once sealed, only
// records that open are received: anything else is dropped and counted.
// Same threading and ownership as the socket it wraps, which must outlive it.

#include "platform/channelcrypto.h"
#include "platform/datagramsocket.h"

#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace velkari {

class SealedSocket final : public DatagramSocket
{
public:
    explicit SealedSocket(DatagramSocket& inner) : m_inner(inner) {}

    // The service's public key; none for the plain wire. Takes effect at the
    // next conversation.
    void setServiceKey(std::optional<ChannelKey> key);
    const std::optional<ChannelKey>& serviceKey() const { return m_key; }

    int open(uint16_t localPort) override { return m_inner.open(localPort); }
    int setPeer(const std::string& host, uint16_t port) override
    {
        return m_inner.setPeer(host, port);
    }
    int send(std::span<const uint8_t> bytes) override;
    ReceiveResult receive(std::span<uint8_t> buffer) override;
    void close() override;
    bool isOpen() const override { return m_inner.isOpen(); }
    uint16_t localPort() const override { return m_inner.localPort(); }
    int descriptor() const override { return m_inner.descriptor(); }

    void newConversation() override;
    bool sealed() const override { return m_key.has_value(); }
    bool keyRefused() const override { return m_refused; }

    bool open() const { return m_channel.has_value(); }
    // Datagrams dropped since the socket was made: records that did not open,
    // plain datagrams while sealed, answers to no hello of ours.
    uint64_t dropped() const { return m_dropped; }

private:
    // Datagrams kept while the handshake is out; a caller repeats what matters.
    static constexpr std::size_t kMaxKept = 16;

    DatagramSocket& m_inner;
    std::optional<ChannelKey> m_key;
    std::optional<ClientHandshake> m_handshake;
    std::optional<ChannelState> m_channel;
    std::deque<std::vector<uint8_t>> m_kept;
    bool m_refused = false;
    uint64_t m_dropped = 0;
    std::array<uint8_t, 8192 + kChannelRecordOverhead + 1> m_raw{};
};

} // namespace velkari
