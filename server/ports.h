#pragma once
// What the service reaches outside itself: the datagram socket, a pool for slow
// work and the log. Production wires the real ones (udpserver.cpp, main.cpp);
// tests wire recording fakes.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace velkari::server {

struct Address
{
    uint32_t ip = 0;   // IPv4 in host byte order
    uint16_t port = 0; // host byte order

    bool operator==(const Address&) const = default;
    std::string text() const;
};

struct AddressHash
{
    std::size_t operator()(const Address& a) const
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(a.ip) << 16 | a.port);
    }
};

// Sends one datagram; never blocks. A failed send is dropped: the reliability
// layer sends again.
class Transport
{
public:
    virtual ~Transport() = default;
    virtual void sendTo(const Address& to, std::span<const uint8_t> datagram) = 0;
};

// Runs slow work (password hashing) away from the datagram loop. work runs on a
// pool thread and must touch nothing the loop owns; done runs afterwards on the
// loop's thread. busy() says the queue is full: the caller leaves the request
// unanswered so that the peer sends it again later.
class Worker
{
public:
    virtual ~Worker() = default;
    virtual void submit(std::function<void()> work, std::function<void()> done) = 0;
    virtual bool busy() const = 0;
};

// One line per event; the sink adds the time. Safe from any thread.
using LogSink = std::function<void(const std::string&)>;
// A line about what a peer did, with the peer's IPv4 address as its source, so
// that one peer's flood can be held back without silencing the others.
using PeerLogSink = std::function<void(uint32_t source, const std::string&)>;

} // namespace velkari::server
