/*
 * Numbers outbound messages, keeps each datagram until it is acknowledged, and judges inbound
 * frames by their number. A message joins the pending queue in send, goes out again through due
 * and leaves in receive. state and resumed carry the queue and both counters to another instance.
 * Time comes only from the caller, so nothing is repeated unless due is called.
 */
#include "link.h"

#include <algorithm>

namespace velkari::server {

Link::Verdict Link::receive(const Frame& frame, int64_t)
{
    if (frame.type == 0) {
        // An acknowledgement matching nothing, such as a second answer to a repeated message,
        // changes nothing.
        auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [&](const Pending& p) { return p.seq == frame.seq; });
        if (it != m_pending.end())
            m_pending.erase(it);
        return Verdict::Acked;
    }
    // Compared as the player compares them: signed, against the next expected number.
    const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(m_lastInbound) + 1);
    if (frame.seq == expected) {
        m_lastInbound = frame.seq;
        return Verdict::Handle;
    }
    return frame.seq < expected ? Verdict::Duplicate : Verdict::Early;
}

std::vector<uint8_t> Link::send(const Outgoing& message, int64_t nowMs)
{
    m_lastOutbound = static_cast<int32_t>(static_cast<uint32_t>(m_lastOutbound) + 1);
    Pending p{m_lastOutbound, 1, nowMs, frameDatagram(message, m_lastOutbound)};
    std::vector<uint8_t> copy = p.data;
    m_pending.push_back(std::move(p));
    return copy;
}

Link::Due Link::due(int64_t nowMs)
{
    Due result;
    // With five sends at 0, 1000, 2000, 3000 and 4000 ms, the call at 5000 sets lost and sends a
    // sixth time.
    for (Pending& p : m_pending) {
        if (nowMs - p.lastSentMs < kResendAfterMs)
            continue;
        // Past five sends the message keeps going out: whether the peer is gone
        // is the caller's judgement.
        if (p.sendCount >= kMaxTransmissions)
            result.lost = true;
        ++p.sendCount;
        p.lastSentMs = nowMs;
        result.datagrams.push_back(p.data);
    }
    return result;
}

Link::State Link::state() const
{
    State s{m_lastInbound, m_lastOutbound, {}};
    for (const Pending& p : m_pending)
        s.pending.push_back(p.data);
    return s;
}

Link Link::resumed(const State& state, int64_t nowMs)
{
    Link link;
    link.m_lastInbound = state.lastInbound;
    link.m_lastOutbound = state.lastOutbound;
    for (const std::vector<uint8_t>& d : state.pending) {
        std::optional<Frame> f = parseFrame(d);
        // Backdating by the resend interval makes a due call at this same nowMs repeat the
        // message. A datagram that does not parse is left out.
        if (f)
            link.m_pending.push_back({f->seq, 1, nowMs - kResendAfterMs, d});
    }
    return link;
}

std::size_t Link::pendingBytes() const
{
    std::size_t n = 0;
    for (const Pending& p : m_pending)
        n += p.data.size();
    return n;
}

} // namespace velkari::server
