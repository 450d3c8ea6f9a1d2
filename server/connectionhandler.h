#pragma once
// The connection family: what keeps a conversation going without an account's
// business in it: keep-alives, the echo round trip and the player's speed class.

#include "conversations.h"
#include "messagetable.h"
#include "sessiontable.h"

namespace velkari::server {

class ConnectionHandler
{
public:
    explicit ConnectionHandler(SessionTable& table, Conversations& out);
    void route(MessageTable& table);

    // A listening player is asked for an echo every so often.
    void tick(Session& s, int64_t now);

private:
    void onEchoReply(Session& s, std::span<const uint8_t> payload);
    void onSpeedClass(Session& s, std::span<const uint8_t> payload);

    SessionTable& m_table;
    Conversations& m_out;
};

} // namespace velkari::server
