#pragma once
// Which family handles each client message, and whether it needs an account.

#include "session.h"
#include "wire.h"

#include <array>
#include <functional>
#include <span>

namespace velkari::server {

class MessageTable
{
public:
    using Handler = std::function<void(Session&, std::span<const uint8_t> payload)>;
    enum class Needs
    {
        Nothing, // any session, with an account or without
        Account, // a listening session only
    };
    struct Route
    {
        Needs needs = Needs::Nothing;
        Handler handle;
    };

    void add(ClientType type, Needs needs, Handler handle)
    {
        m_routes[static_cast<uint8_t>(type)] = Route{needs, std::move(handle)};
    }
    // A handler's member function, with the payload or without.
    template <class H>
    void add(ClientType type, Needs needs, H* handler,
             void (H::*on)(Session&, std::span<const uint8_t>))
    {
        add(type, needs,
            [handler, on](Session& s, std::span<const uint8_t> p) { (handler->*on)(s, p); });
    }
    template <class H> void add(ClientType type, Needs needs, H* handler, void (H::*on)(Session&))
    {
        add(type, needs,
            [handler, on](Session& s, std::span<const uint8_t>) { (handler->*on)(s); });
    }
    // Null for a type nobody handles.
    const Route* find(int8_t type) const
    {
        const Route& r = m_routes[static_cast<uint8_t>(type)];
        return r.handle ? &r : nullptr;
    }

private:
    std::array<Route, 256> m_routes;
};

} // namespace velkari::server
