/*
 * Serves canned answers from one background thread, which accepts a connection, answers it and
 * closes it before taking the next. The constructor listens before it starts that thread, so a
 * client can connect as soon as the object exists. The answer table, the hold flag and the last
 * user agent are shared with the test's thread under one mutex, while the stop flag and the
 * request count are atomics.
 */
#include "support/httpfixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velkari::test {

LoopbackHttpServer::LoopbackHttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

// A second answer for the same path replaces the first. The path has to equal the request's target
// exactly, query included.
void LoopbackHttpServer::serve(const std::string& path, Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(answer);
}

void LoopbackHttpServer::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void LoopbackHttpServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_holdChanged.notify_all();
}

// Once the thread is joined a further call returns at once, so the destructor may follow an
// explicit stop(). The listener is closed after the join because the loop polls it until then.
void LoopbackHttpServer::stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Setting the flag under the mutex keeps a held answer from testing its condition just
        // before the change and then missing the wake-up.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_holdChanged.notify_all();
    m_thread.join();
    ::close(m_listener);
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string LoopbackHttpServer::lastUserAgent() const
{
    std::lock_guard lock(m_mutex);
    return m_lastUserAgent;
}

void LoopbackHttpServer::acceptLoop()
{
    while (!m_stopping) {
        // The 50 ms limit brings an idle loop back to look at m_stopping.
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        answer(client);
        ::close(client);
    }
}

void LoopbackHttpServer::answer(int client)
{
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, size_t(n));
    }
    ++m_requests;
    const size_t space = request.find(' ');
    const size_t end = request.find(' ', space + 1);
    // For "GET /a.jpg HTTP/1.1" space is 3 and end is 10, which leaves the six characters
    // "/a.jpg".
    const std::string path = request.substr(space + 1, end - space - 1);

    Answer found{404, "text/html", "<!DOCTYPE html><title>Not Found</title>"};
    {
        std::unique_lock lock(m_mutex);
        // Stopping ends the wait too, or the join in stop() would hang while answers are held.
        m_holdChanged.wait(lock, [this] { return !m_held || m_stopping; });
        const size_t agent = request.find("User-Agent: ");
        if (agent != std::string::npos)
            m_lastUserAgent = request.substr(agent + 12, request.find("\r\n", agent) - agent - 12);
        auto it = m_answers.find(path);
        if (it != m_answers.end())
            found = it->second;
    }
    // The delay runs with the mutex released, so the test can go on calling serve() or hold().
    if (found.delay.count() > 0)
        std::this_thread::sleep_for(found.delay);
    std::string reply = "HTTP/1.0 " + std::to_string(found.status) +
                        " Status\r\nContent-Type: " + found.contentType +
                        "\r\nContent-Length: " + std::to_string(found.body.size()) +
                        "\r\nConnection: close\r\n\r\n" + found.body;
    size_t sent = 0;
    while (sent < reply.size()) {
        // send() may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a client that
        // hung up into an error return where SIGPIPE would end the test program.
        const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

} // namespace velkari::test
