#pragma once
// A scripted player on a real UDP socket: sends the player's own request classes,
// numbered as the player numbers them, and takes the server's messages with the
// player's own parsers, acknowledging each and dropping repeats. Waits are bounded
// real-time waits for loopback I/O.

#include "platform/datagramsocket.h"
#include "platform/sealedsocket.h"
#include "protocol/messagefactory.h"
#include "protocol/servermessage.h"
#include "wire.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace velkari::server::test {

class ScriptedPlayer
{
public:
    bool connect(uint16_t serverPort)
    {
        return m_socket.open(0) == 0 && m_socket.setPeer("127.0.0.1", serverPort) == 0;
    }
    // Everything from now on goes sealed under the service's key, as the player's
    // connection does when it is given one.
    void seal(const ChannelKey& serviceKey) { m_sealed.setServiceKey(serviceKey); }
    bool keyRefused() const { return m_sealed.keyRefused(); }
    uint16_t localPort() const { return m_socket.localPort(); }
    // The same socket sends to another port from now on: a balancer that moved
    // the player to another instance.
    bool retarget(uint16_t serverPort) { return m_socket.setPeer("127.0.0.1", serverPort) == 0; }
    // A new conversation: numbers start again at 1 in both directions.
    void restart()
    {
        m_seq = 0;
        m_inbound = 0;
        m_sealed.newConversation();
    }
    void send(const CServerMessage& request)
    {
        std::vector<uint8_t> bytes = request.Frame(++m_seq);
        m_sealed.send(bytes);
    }
    // The last request again under its number, as the player repeats one whose
    // acknowledgement it did not get.
    void sendAgain(const CServerMessage& request)
    {
        std::vector<uint8_t> bytes = request.Frame(m_seq);
        m_sealed.send(bytes);
    }

    struct Message
    {
        int type = 0;
        std::unique_ptr<CServerMessage> parsed;
        template <typename M> const M* as() const { return dynamic_cast<const M*>(parsed.get()); }
    };

    // The next new server message, or null after the timeout.
    std::optional<Message> next(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // As much as the player reads: a longer datagram is lost to it too.
        uint8_t buffer[kPlayerDatagram + 1];
        while (std::chrono::steady_clock::now() < deadline) {
            ReceiveResult r = m_sealed.receive(std::span<uint8_t>(buffer, sizeof buffer - 1));
            if (r.discarded > 0)
                ++tooLong;
            if (r.length == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (r.length < kHeaderSize)
                continue;
            ByteReader header(buffer, kHeaderSize);
            const int type = static_cast<int8_t>(header.u8());
            const int32_t seq = header.i32();
            if (type == kAckType)
                continue;
            if (seq <= m_inbound) {
                m_sealed.send(FrameAck(seq));
                continue;
            }
            if (seq != m_inbound + 1)
                continue;
            m_inbound = seq;
            m_sealed.send(FrameAck(seq));
            Message m;
            m.type = type;
            m.parsed = ParseServerMessage(
                type, std::span<const uint8_t>(buffer + kHeaderSize, r.length - kHeaderSize));
            return m;
        }
        return std::nullopt;
    }
    // Skips messages until one of the type arrives.
    std::optional<Message> waitFor(int type,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto m = next(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
            if (!m)
                break;
            if (m->type == type)
                return m;
        }
        return std::nullopt;
    }

    // Datagrams longer than the player can receive.
    int tooLong = 0;

private:
    UdpSocket m_socket;
    SealedSocket m_sealed{m_socket}; // passes everything through until seal()
    int32_t m_seq = 0;
    int32_t m_inbound = 0;
};

} // namespace velkari::server::test
