/*
 * Exchanges datagrams over one non-blocking IPv4 socket, held in m_fd, where -1 means closed.
 * After open() binds the local port, setPeer() connects the socket, so send() and receive() need
 * no address and the kernel delivers only that peer's datagrams. On a closed socket these three
 * return EBADF.
 */
#include "platform/datagramsocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velkari {

UdpSocket::~UdpSocket()
{
    close();
}

int UdpSocket::open(uint16_t localPort)
{
    // An open socket keeps its current port, even if localPort differs; call close() first to
    // change it.
    if (m_fd >= 0)
        return 0;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(localPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Saved first, because closing the descriptor may overwrite errno.
        int err = errno;
        ::close(fd);
        return err;
    }
    m_fd = fd;
    return 0;
}

int UdpSocket::setPeer(const std::string& host, uint16_t port)
{
    if (m_fd < 0)
        return EBADF;
    if (host.empty())
        return EINVAL;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    // A dotted address skips the name lookup, which can block the calling thread.
    if (::inet_pton(AF_INET, host.c_str(), &peer.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return EHOSTUNREACH;
        // The cast holds because the hints asked for AF_INET only; the first address found is
        // used.
        peer.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    // On a datagram socket connect() sends nothing: it records the peer, and a later call replaces
    // it.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        return errno;
    return 0;
}

int UdpSocket::send(std::span<const uint8_t> bytes)
{
    if (m_fd < 0)
        return EBADF;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0)
            return 0;
        // A port-unreachable report for an earlier datagram surfaces on the next
        // call and consumes itself; this datagram was not sent yet, so try again.
        if (errno != ECONNREFUSED)
            return errno;
    }
    return errno;
}

ReceiveResult UdpSocket::receive(std::span<uint8_t> buffer)
{
    if (m_fd < 0)
        return {0, EBADF};
    for (;;) {
        // MSG_TRUNC makes recv return the datagram's full length: 600 bytes into a 512-byte buffer
        // give n = 600, reported as discarded.
        ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (n >= 0) {
            if (static_cast<std::size_t>(n) > buffer.size())
                return {0, 0, static_cast<std::size_t>(n)};
            return {static_cast<std::size_t>(n), 0};
        }
        if (errno == EINTR)
            continue;
        // Nothing waiting. A port-unreachable report means the server is not
        // there yet; the retransmission rule finds that out on its own.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED)
            return {};
        return {0, errno};
    }
}

void UdpSocket::close()
{
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
}

uint16_t UdpSocket::localPort() const
{
    if (m_fd < 0)
        return 0;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // Asks the kernel, since open() may have been given port 0 and the system chose the number.
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return 0;
    return ntohs(local.sin_port);
}

} // namespace velkari
