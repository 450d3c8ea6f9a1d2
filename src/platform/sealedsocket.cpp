/*
 * Puts a handshake and sealed records between a caller and a plain datagram socket, driven wholly
 * by the caller's own send and receive calls. Without a key, both go straight to the inner socket.
 * With one, send keeps datagrams and sends the hello until receive accepts an answer, which
 * creates the channel and sends what was kept, in order. Handshake, channel, kept datagrams and
 * refusal flag belong to one conversation and are cleared together.
 */
#include "platform/sealedsocket.h"

#include <algorithm>
#include <cerrno>

namespace velkari {

namespace {

// Datagrams taken from the socket in one receive before it answers "nothing":
// a flood of forgeries cannot hold the caller.
constexpr int kRawPerReceive = 64;

} // namespace

void SealedSocket::setServiceKey(std::optional<ChannelKey> key)
{
    // A channel made with the earlier key must not outlive it, so the conversation is reset at
    // once.
    m_key = key;
    newConversation();
}

void SealedSocket::newConversation()
{
    m_handshake.reset();
    m_channel.reset();
    m_kept.clear();
    m_refused = false;
}

int SealedSocket::send(std::span<const uint8_t> bytes)
{
    if (!m_key)
        return m_inner.send(bytes);
    if (m_channel)
        return m_inner.send(m_channel->seal(bytes));
    if (!m_handshake)
        m_handshake.emplace(*m_key);
    // A retransmission of the same bytes is kept once; otherwise repeats would push other
    // datagrams out of the limited queue.
    const bool kept = std::any_of(m_kept.begin(), m_kept.end(), [&](const auto& k) {
        return std::equal(k.begin(), k.end(), bytes.begin(), bytes.end());
    });
    if (!kept) {
        // When full, the oldest makes room: the 17th distinct datagram drops the first.
        if (m_kept.size() >= kMaxKept)
            m_kept.pop_front();
        m_kept.emplace_back(bytes.begin(), bytes.end());
    }
    return m_inner.send(m_handshake->hello());
}

ReceiveResult SealedSocket::receive(std::span<uint8_t> buffer)
{
    if (!m_key)
        return m_inner.receive(buffer);
    for (int taken = 0; taken < kRawPerReceive; ++taken) {
        ReceiveResult r = m_inner.receive(m_raw);
        if (r.error || (r.length == 0 && r.discarded == 0))
            return r;
        // Too long even for m_raw, so it cannot be a whole record; it is counted and uses up one
        // turn.
        if (r.discarded) {
            ++m_dropped;
            continue;
        }
        const std::span<const uint8_t> raw(m_raw.data(), r.length);
        switch (ChannelDatagramKind(raw)) {
        case ChannelDatagram::Answer:
            if (m_handshake && !m_channel) {
                if ((m_channel = m_handshake->accept(raw))) {
                    m_refused = false;
                    std::deque<std::vector<uint8_t>> kept = std::move(m_kept);
                    m_kept.clear();
                    for (const std::vector<uint8_t>& k : kept)
                        m_inner.send(m_channel->seal(k));
                    continue;
                }
            }
            break;
        case ChannelDatagram::Refusal:
            if (m_handshake && !m_channel && m_handshake->refusedBy(raw)) {
                // Only the flag is set. The handshake stays, so a valid answer arriving later
                // still opens the channel and clears the flag.
                m_refused = true;
                continue;
            }
            break;
        case ChannelDatagram::Record:
            if (m_channel) {
                if (std::optional<std::vector<uint8_t>> opened = m_channel->open(raw)) {
                    // A record that opens but does not fit is used up: no bytes are copied, and
                    // the result carries its size.
                    if (opened->size() > buffer.size())
                        return ReceiveResult{0, 0, opened->size()};
                    std::copy(opened->begin(), opened->end(), buffer.begin());
                    return ReceiveResult{opened->size(), 0, 0};
                }
            }
            break;
        case ChannelDatagram::Hello:
        case ChannelDatagram::Plain:
            break;
        }
        ++m_dropped;
    }
    return ReceiveResult{};
}

void SealedSocket::close()
{
    newConversation();
    m_inner.close();
}

} // namespace velkari
