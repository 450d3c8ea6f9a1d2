#pragma once
// The server's side of the framing for end-to-end tests on loopback UDP: a peer
// that numbers, repeats and acknowledges like the real service. The relay that
// damages the link between them is in support/lossyrelay.h.

#include "platform/datagramsocket.h"
#include "protocol/servermessage.h"
#include "support/hexbytes.h"
#include "support/lossyrelay.h"

#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velkari::test {

using Bytes = std::vector<uint8_t>;

inline int32_t datagramSeq(const Bytes& d)
{
    return static_cast<int32_t>(d[1] | d[2] << 8 | d[3] << 16 | static_cast<uint32_t>(d[4]) << 24);
}

class ScriptedPeer
{
public:
    ScriptedPeer() { EXPECT_EQ(m_socket.open(0), 0); }

    uint16_t port() const { return m_socket.localPort(); }
    // Talks only to the client (or the relay) at this port from now on.
    void attach(uint16_t clientPort) { EXPECT_EQ(m_socket.setPeer("127.0.0.1", clientPort), 0); }

    // Sends a server message reliably; it is repeated by tick() until acknowledged.
    void send(int type, const std::string& payloadHex)
    {
        Bytes d{static_cast<uint8_t>(type)};
        int32_t seq = ++m_outSeq;
        for (int i = 0; i < 4; ++i)
            d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(seq) >> (8 * i)));
        Bytes p = hex(payloadHex);
        d.insert(d.end(), p.begin(), p.end());
        m_unacked.push_back({seq, d, m_ticks});
        transmit(d);
    }

    // One 50 ms step: everything that has arrived is taken in; messages not
    // acknowledged for 40 steps (two seconds) go out again.
    void tick()
    {
        ++m_ticks;
        uint8_t buf[9000];
        for (;;) {
            ReceiveResult r = m_socket.receive(std::span(buf, sizeof buf));
            if (r.error || r.length == 0)
                break;
            Bytes d(buf, buf + r.length);
            if (d.size() < 5) {
                ++malformed;
                continue;
            }
            int32_t seq = datagramSeq(d);
            if (d[0] == 0) {
                std::erase_if(m_unacked, [seq](const Pending& p) { return p.seq == seq; });
                continue;
            }
            if (seq > m_inSeq + 1)
                continue;
            transmit(FrameAck(seq));
            if (seq == m_inSeq + 1) {
                m_inSeq = seq;
                requests.push_back(d);
            } else {
                ++repeats;
            }
        }
        for (auto& p : m_unacked) {
            if (m_ticks - p.sentAt >= 40) {
                p.sentAt = m_ticks;
                transmit(p.bytes);
            }
        }
    }

    std::size_t unacked() const { return m_unacked.size(); }
    // The client's requests, accepted once each in sequence order.
    std::vector<Bytes> requests;
    int repeats = 0;
    int malformed = 0;

private:
    struct Pending
    {
        int32_t seq;
        Bytes bytes;
        int sentAt;
    };
    void transmit(const Bytes& d) { m_socket.send(d); }

    UdpSocket m_socket;
    int32_t m_outSeq = 0;
    int32_t m_inSeq = 0;
    int m_ticks = 0;
    std::deque<Pending> m_unacked;
};

} // namespace velkari::test
