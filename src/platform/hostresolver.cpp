/*
 * Resolves host names to dotted IPv4 without blocking the caller. start() answers empty and
 * numeric hosts at once and hands other names to a detached thread, which leaves its answer in a
 * mutex-guarded slot for take(). A generation number ties each thread to the start that made it.
 */
#include "platform/hostresolver.h"

#include <arpa/inet.h>
#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <utility>

namespace velkari {

// Owned jointly by the resolver and its lookup threads, so a thread that outlives the resolver
// still has a slot to write to.
struct ThreadedHostResolver::Shared
{
    std::mutex mutex;
    uint64_t generation = 0;
    std::string host;     // of the lookup the answer is for
    bool running = false; // a lookup thread for `host` has not answered yet
    std::optional<Answer> answer;
};

HostResolver::Answer ThreadedHostResolver::systemLookup(const std::string& host)
{
    addrinfo hints{};
    // IPv4 only, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {{}, EHOSTUNREACH};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    if (!ok)
        return {{}, EHOSTUNREACH};
    return {text, 0};
}

ThreadedHostResolver::ThreadedHostResolver(Lookup lookup)
    : m_lookup(std::move(lookup)), m_shared(std::make_shared<Shared>())
{
}

void ThreadedHostResolver::start(const std::string& host)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->answer.reset();
    in_addr numeric{};
    if (host.empty() || ::inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
        // A lookup still running for an earlier name now holds an old number, so its late answer
        // cannot replace this one.
        ++m_shared->generation;
        m_shared->host = host;
        m_shared->running = false;
        m_shared->answer = host.empty() ? Answer{{}, EINVAL} : Answer{host, 0};
        return;
    }
    // One thread at a time per name: a resolver that hangs is not asked again and
    // again while it does.
    if (m_shared->running && m_shared->host == host)
        return;
    const uint64_t generation = ++m_shared->generation;
    m_shared->host = host;
    m_shared->running = true;
    std::thread([shared = m_shared, lookup = m_lookup, host, generation] {
        Answer a = lookup(host);
        std::lock_guard lock(shared->mutex);
        // Looking up one name as generation 1 and then another as 2 makes the first thread find 2
        // here and leave, with running still true for the second.
        if (shared->generation != generation)
            return;
        shared->running = false;
        shared->answer = std::move(a);
    }).detach();
}

std::optional<HostResolver::Answer> ThreadedHostResolver::take()
{
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->answer, std::nullopt);
}

} // namespace velkari
