#pragma once
// The datagram socket port: one UDP socket bound to a local port, with the
// server as its default peer. Non-blocking: receive() never waits.
// Failures are errno numbers (positive); 0 means success. Called on the
// user-interface thread only; the object owns its descriptor.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velkari {

struct ReceiveResult
{
    // Bytes received; 0 with error 0 means nothing was waiting.
    std::size_t length = 0;
    int error = 0;
    // A datagram longer than the buffer was discarded: its whole length.
    std::size_t discarded = 0;
};

class DatagramSocket
{
public:
    virtual ~DatagramSocket() = default;
    // Creates the socket (IPv4) bound to localPort on all local addresses; port 0
    // lets the system choose. Returns 0 or the errno of socket()/bind().
    virtual int open(uint16_t localPort) = 0;
    // Sets the default peer: host is tried as a dotted IPv4 address first, then
    // resolved as a host name. Returns 0, the errno of connect(), EINVAL for an
    // empty host or EHOSTUNREACH when the name does not resolve.
    virtual int setPeer(const std::string& host, uint16_t port) = 0;
    // Sends one datagram to the peer. Returns 0 or an errno.
    virtual int send(std::span<const uint8_t> bytes) = 0;
    // Takes one datagram from the peer if one is waiting. A datagram larger than
    // the buffer is discarded whole: length 0, and its size in discarded.
    virtual ReceiveResult receive(std::span<uint8_t> buffer) = 0;
    // Shuts the socket down in both directions and closes it; safe to repeat.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The bound local port, 0 when closed.
    virtual uint16_t localPort() const = 0;
    // The descriptor to watch for datagrams; -1 when closed or not a real socket.
    virtual int descriptor() const { return -1; }

    // For a socket that seals what it carries (sealedsocket.h); a plain one
    // answers false and ignores the call. A new conversation begins: the next
    // send starts a new handshake.
    virtual void newConversation() {}
    // What goes over the wire is sealed, under the peer's key.
    virtual bool sealed() const { return false; }
    // The peer said the key was not its key (since the last newConversation).
    virtual bool keyRefused() const { return false; }
};

// The POSIX implementation.
class UdpSocket final : public DatagramSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket() override;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    int open(uint16_t localPort) override;
    int setPeer(const std::string& host, uint16_t port) override;
    int send(std::span<const uint8_t> bytes) override;
    ReceiveResult receive(std::span<uint8_t> buffer) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    uint16_t localPort() const override;
    int descriptor() const override { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace velkari
