#pragma once
// One conversation's reliability layer, seen from the server: the player's rules.
// Every message but the acknowledgement is numbered from 1; the receiver
// acknowledges each one; the sender keeps a copy and sends it again until it is
// acknowledged; after five sends without an answer the service decides whether
// the peer is gone. Inbound, only the next number is handled; an older one is
// acknowledged again and dropped, a newer one is dropped unacknowledged so the
// peer repeats it in order. No sockets here: callers send the bytes this class hands back.

#include "wire.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace velkari::server {

// Once a second, twice as often as the player: on a lossy link the player waits
// on the service's messages in order, and a lost one holds up all behind it.
inline constexpr int64_t kResendAfterMs = 1000;
using wire::kMaxTransmissions;

class Link
{
public:
    enum class Verdict
    {
        Handle,    // acknowledge, then act on it
        Duplicate, // acknowledge again, do not act
        Early,     // drop silently; the peer will send it again in order
        Acked,     // an acknowledgement (matching or not); nothing to answer
    };

    // Judges an inbound frame and advances the inbound sequence for Handle.
    Verdict receive(const Frame& frame, int64_t nowMs);

    // Numbers a message, keeps its copy and returns the datagram to send now.
    std::vector<uint8_t> send(const Outgoing& message, int64_t nowMs);

    struct Due
    {
        std::vector<std::vector<uint8_t>> datagrams; // to send again now
        bool lost = false; // a message went out five times without an answer (and again now)
    };
    Due due(int64_t nowMs);

    // What another instance needs to carry the conversation on: both sequence
    // numbers and the unacknowledged messages (each datagram holds its own number).
    struct State
    {
        int32_t lastInbound = 0;
        int32_t lastOutbound = 0;
        std::vector<std::vector<uint8_t>> pending;
    };
    State state() const;
    // A link carried on from another instance: its unacknowledged messages are due
    // at once, since the player may be waiting on them.
    static Link resumed(const State& state, int64_t nowMs);

    std::size_t pendingCount() const { return m_pending.size(); }
    std::size_t pendingBytes() const;
    int32_t lastInboundSeq() const { return m_lastInbound; }
    int32_t lastOutboundSeq() const { return m_lastOutbound; }

private:
    struct Pending
    {
        int32_t seq;
        int sendCount;
        int64_t lastSentMs;
        std::vector<uint8_t> data;
    };

    int32_t m_lastInbound = 0;
    int32_t m_lastOutbound = 0;
    std::deque<Pending> m_pending;
};

} // namespace velkari::server
