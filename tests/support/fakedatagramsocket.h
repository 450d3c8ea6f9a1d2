/*
 * Stands in for a datagram socket with two queues: what is sent piles up in one, and what the test
 * puts in the other comes back one datagram per receive call. An injected error is returned before
 * anything but the call counters changes, and it stays in force until the test sets the field back
 * to 0.
 */
#pragma once
// A datagram socket that records what is sent and hands out queued datagrams.
// Errors are injected by setting the *Error fields (errno numbers).

#include "platform/datagramsocket.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace velkari::test {

class FakeDatagramSocket final : public DatagramSocket
{
public:
    using Bytes = std::vector<uint8_t>;

    int open(uint16_t port) override
    {
        ++openCalls;
        if (openError)
            return openError;
        m_open = true;
        boundPort = port;
        return 0;
    }
    int setPeer(const std::string& host, uint16_t port) override
    {
        if (peerError)
            return peerError;
        peerHost = host;
        peerPort = port;
        return 0;
    }
    int send(std::span<const uint8_t> bytes) override
    {
        if (sendError)
            return sendError;
        sent.emplace_back(bytes.begin(), bytes.end());
        return 0;
    }
    ReceiveResult receive(std::span<uint8_t> buffer) override
    {
        ++receiveCalls;
        if (receiveError)
            return {0, receiveError};
        if (inbound.empty())
            return {};
        Bytes d = std::move(inbound.front());
        inbound.pop_front();
        // The datagram has left the queue by now, so one too big for the buffer is dropped whole
        // and only its size is reported: 1500 bytes into a 1000-byte buffer gives {0, 0, 1500}.
        if (d.size() > buffer.size())
            return {0, 0, d.size()};
        std::copy(d.begin(), d.end(), buffer.begin());
        return {d.size(), 0};
    }
    void close() override
    {
        // A repeated close() leaves the count alone.
        if (m_open)
            ++closeCalls;
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    // Echoes the number given to open(), so open(0) reports 0 and not a port picked by the system.
    uint16_t localPort() const override { return m_open ? boundPort : 0; }

    // Everything sent since the last call.
    std::vector<Bytes> takeSent() { return std::exchange(sent, {}); }

    std::vector<Bytes> sent;
    std::deque<Bytes> inbound;
    int openError = 0, peerError = 0, sendError = 0, receiveError = 0;
    int openCalls = 0, receiveCalls = 0, closeCalls = 0;
    uint16_t boundPort = 0;
    std::string peerHost;
    uint16_t peerPort = 0;

private:
    bool m_open = false;
};

} // namespace velkari::test
