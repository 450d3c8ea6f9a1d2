#pragma once
// A relay between two loopback UDP sockets that drops, duplicates and reorders a
// share of the datagrams in both directions, from a fixed seed, or cuts the link
// altogether: the damaged network of the conversation tests and benchmarks.

#include "platform/datagramsocket.h"

#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace velkari::test {

// Sits between the client and the peer and drops, duplicates and reorders a
// share of the datagrams in both directions, from a fixed seed.
class LossyRelay
{
public:
    struct Odds
    {
        double drop = 0.1;
        double duplicate = 0.1;
        double hold = 0.1; // held back and sent after the next one
    };

    LossyRelay(uint32_t seed, Odds odds) : m_random(seed), m_odds(odds)
    {
        // Loopback sockets on ports the system picks: failing here is a broken machine.
        if (m_clientSide.open(0) != 0 || m_peerSide.open(0) != 0)
            throw std::runtime_error("the relay cannot open its sockets");
    }
    uint16_t clientSidePort() const { return m_clientSide.localPort(); }
    uint16_t peerSidePort() const { return m_peerSide.localPort(); }
    void attach(uint16_t clientPort, uint16_t peerPort)
    {
        if (m_clientSide.setPeer("127.0.0.1", clientPort) != 0 ||
            m_peerSide.setPeer("127.0.0.1", peerPort) != 0)
            throw std::runtime_error("the relay cannot reach its ends");
    }
    // While cut, everything is dropped both ways (and counted apart).
    void setCut(bool cut) { m_cut = cut; }
    void tick()
    {
        forward(m_clientSide, m_peerSide, m_heldToPeer);
        forward(m_peerSide, m_clientSide, m_heldToClient);
    }

    int dropped = 0, duplicated = 0, reordered = 0, cutOff = 0;
    // Every datagram that came to the relay, both ways, when set: what a
    // listener on the path sees.
    bool recording = false;
    std::vector<std::vector<uint8_t>> seen;

private:
    using Bytes = std::vector<uint8_t>;
    void forward(UdpSocket& from, UdpSocket& to, std::optional<Bytes>& held)
    {
        uint8_t buf[9000];
        bool passed = false;
        for (;;) {
            ReceiveResult r = from.receive(std::span(buf, sizeof buf));
            if (r.error || r.length == 0)
                break;
            Bytes d(buf, buf + r.length);
            if (recording)
                seen.push_back(d);
            if (m_cut) {
                ++cutOff;
                continue;
            }
            double roll = m_dist(m_random);
            if (roll < m_odds.drop) {
                ++dropped;
                continue;
            }
            if (roll < m_odds.drop + m_odds.hold && !held) {
                ++reordered;
                held = d;
                continue;
            }
            to.send(d);
            passed = true;
            if (roll < m_odds.drop + m_odds.hold + m_odds.duplicate) {
                ++duplicated;
                to.send(d);
            }
            if (held) {
                to.send(*held);
                held.reset();
            }
        }
        // Nothing overtook the held datagram this step: let it go next time.
        if (!passed && held && ++m_heldTicks > 2) {
            to.send(*held);
            held.reset();
            m_heldTicks = 0;
        }
    }

    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_dist{0.0, 1.0};
    Odds m_odds;
    UdpSocket m_clientSide, m_peerSide;
    std::optional<Bytes> m_heldToPeer, m_heldToClient;
    int m_heldTicks = 0;
    bool m_cut = false;
};

} // namespace velkari::test
