#pragma once
// Host names are looked up on a thread of their own, so that a slow or absent
// name server never holds the user interface; the answer is collected with take()
// on the caller's thread (the connection's poll). A dotted IPv4 address is its own
// answer, ready at once. Every call is made on one thread; the lookup threads
// touch only the shared answer slot.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velkari {

class HostResolver
{
public:
    struct Answer
    {
        std::string address; // dotted IPv4
        int error = 0;       // an errno (EHOSTUNREACH: the name is unknown), 0 on success
    };
    virtual ~HostResolver() = default;
    // Starts looking the host up. An earlier lookup's answer is forgotten; a lookup
    // of the same host still running is waited for rather than started again.
    virtual void start(const std::string& host) = 0;
    // The answer to the last start, once, when it has arrived.
    virtual std::optional<Answer> take() = 0;
};

class ThreadedHostResolver final : public HostResolver
{
public:
    // Runs on a lookup thread; the default asks the system (getaddrinfo).
    using Lookup = std::function<Answer(const std::string& host)>;
    static Answer systemLookup(const std::string& host);

    explicit ThreadedHostResolver(Lookup lookup = systemLookup);
    // A lookup still running is left to end on its own; its answer goes nowhere.
    ~ThreadedHostResolver() override = default;

    void start(const std::string& host) override;
    std::optional<Answer> take() override;

private:
    struct Shared;
    Lookup m_lookup;
    std::shared_ptr<Shared> m_shared;
};

} // namespace velkari
