/*
 * Logs keep-alives, notes the player's speed class and measures the echo round trip. tick() sends
 * the clock's time and a new number with each echo request, and onEchoReply() works out the delay
 * from the time that comes back.
 */
#include "connectionhandler.h"

namespace velkari::server {

ConnectionHandler::ConnectionHandler(SessionTable& table, Conversations& out)
    : m_table(table), m_out(out)
{
}

void ConnectionHandler::route(MessageTable& table)
{
    using Needs = MessageTable::Needs;
    table.add(ClientType::KeepAlive, Needs::Nothing, [this](Session& s, std::span<const uint8_t>) {
        m_table.log(s, "keep-alive"); // being heard is all it is for
    });
    table.add(ClientType::EchoReply, Needs::Nothing, this, &ConnectionHandler::onEchoReply);
    table.add(ClientType::SpeedClass, Needs::Nothing, this, &ConnectionHandler::onSpeedClass);
}

void ConnectionHandler::onEchoReply(Session& s, std::span<const uint8_t> payload)
{
    // Only the reply to the latest request counts; one with an older number is ignored. A request
    // sent at 5000 and answered at 5120 logs 120 ms.
    if (auto e = parseEchoReply(payload); e && e->second == s.echoCounter)
        m_table.log(
            s, "echo round trip " +
                   std::to_string(static_cast<int32_t>(m_table.clock().monotonicMs()) - e->first) +
                   " ms");
}

void ConnectionHandler::onSpeedClass(Session& s, std::span<const uint8_t> payload)
{
    // An unreadable payload leaves the speed class as it was.
    if (auto v = parseShort(payload)) {
        s.modem = *v != 0;
        m_table.log(s, s.modem ? "speed class modem" : "speed class fast");
    }
}

void ConnectionHandler::tick(Session& s, int64_t now)
{
    const int echoSeconds = m_table.config().echoSeconds;
    // Zero or less turns echoes off. With 30 seconds and the last echo at 10000, the next is due
    // at 40000.
    if (s.state == Session::State::Listening && echoSeconds > 0 &&
        now - s.lastEchoMs >= int64_t{echoSeconds} * 1000) {
        s.lastEchoMs = now;
        // Counted up before sending, so the session holds the number the reply must bring back.
        m_out.send(s, echoRequest(static_cast<int32_t>(now), ++s.echoCounter));
    }
}

} // namespace velkari::server
