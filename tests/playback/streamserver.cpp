/*
 * Runs a one-client-at-a-time TCP server on its own thread: run() accepts, serve() reads and
 * records a request, then sends the head and the interleaved body. Each wait is a short poll, so
 * the stop flag set by the destructor is noticed within a fraction of a second. The mutex guards
 * the recorded requests, which the test thread reads while the server thread appends.
 */
#include "streamserver.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velkari::test {

StreamServer::StreamServer(Script script) : m_script(std::move(script))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one and getsockname() reads it back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 8) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen on loopback");
    m_port = ntohs(addr.sin_port);
    // Started last, because run() uses the listening socket at once.
    m_thread = std::thread([this] { run(); });
}

StreamServer::~StreamServer()
{
    // The flag must be set before the join, and the socket closed after it, so that run() never
    // polls a closed descriptor.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

std::string StreamServer::url(const std::string& scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(m_port) + (scheme == "tcp" ? "" : "/stream");
}

std::vector<std::string> StreamServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::string StreamServer::interleave(const std::string& body, size_t metaint,
                                     const std::string& metadata)
{
    if (metaint == 0)
        return body;
    std::string block = metadata;
    // The length byte counts units of 16, so 20 bytes of text are padded to 32 and announced as 2.
    // Empty metadata gives a lone zero byte.
    block.resize((block.size() + 15) / 16 * 16, '\0');
    std::string out;
    for (size_t at = 0; at < body.size(); at += metaint) {
        out += body.substr(at, metaint);
        // A short last piece gets no block: 10 bytes with metaint 4 go out as 4, block, 4, block,
        // 2.
        if (at + metaint <= body.size()) {
            out += char(block.size() / 16);
            out += block;
        }
    }
    return out;
}

void StreamServer::run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serve(fd);
        ::close(fd);
    }
}

bool StreamServer::sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        if (m_stop)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::send(fd, data, std::min<size_t>(size, 4096), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void StreamServer::serve(int fd)
{
    std::string request;
    while (!m_stop && request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        request.append(buf, size_t(n));
    }
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the reply, so a client that has an answer finds its request listed.
        m_requests.push_back(request);
    }
    // Goes silent until the client hangs up or the server stops.
    auto quiet = [this, fd] {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[512];
            if (::recv(fd, buf, sizeof buf, 0) <= 0)
                return;
        }
    };
    if (!m_script.answer) {
        quiet();
        return;
    }
    std::string body = m_script.body;
    // Cut before interleaving, so stallAfter counts body bytes and not metadata.
    if (m_script.stallAfter < body.size())
        body.resize(m_script.stallAfter);
    const std::string wire = m_script.head + interleave(body, m_script.metaint, m_script.metadata);
    if (!sendAll(fd, wire.data(), wire.size()))
        return;
    if (m_script.stallAfter != std::string::npos)
        quiet();
}

} // namespace velkari::test
