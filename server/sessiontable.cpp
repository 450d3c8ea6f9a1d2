#include "sessiontable.h"

namespace velkari::server {

SessionTable::SessionTable(const ServiceConfig& config, const Clock& clock, LogSink log)
    : m_config(config), m_clock(clock), m_log(std::move(log)),
      m_library(std::make_shared<Library>())
{
}

std::size_t SessionTable::countAt(uint32_t ip) const
{
    auto n = m_sessionsPerAddress.find(ip);
    return n == m_sessionsPerAddress.end() ? 0 : n->second;
}

Session* SessionTable::find(const Address& a)
{
    auto it = m_sessions.find(a);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

Session& SessionTable::add(const Address& a)
{
    auto owned = std::make_unique<Session>();
    Session& s = *owned;
    s.address = a;
    s.serial = m_nextSerial++;
    m_sessions[a] = std::move(owned);
    ++m_sessionsPerAddress[a.ip];
    return s;
}

void SessionTable::log(const Session& s, const std::string& text)
{
    log(s.address, (s.userName.empty() ? "" : s.userName + " ") + text);
}

void SessionTable::log(const Address& from, const std::string& text)
{
    if (m_peerLog)
        m_peerLog(from.ip, from.text() + " " + text);
    else if (m_log)
        m_log(from.text() + " " + text);
}

Session* SessionTable::stillThere(const Address& a, uint64_t serial)
{
    auto it = m_sessions.find(a);
    if (it == m_sessions.end() || it->second->serial != serial)
        return nullptr;
    return it->second.get();
}

void SessionTable::discard(const Address& a)
{
    auto it = m_sessions.find(a);
    if (it == m_sessions.end())
        return;
    if (auto n = m_sessionsPerAddress.find(a.ip);
        n != m_sessionsPerAddress.end() && --n->second == 0)
        m_sessionsPerAddress.erase(n);
    m_sessions.erase(it);
}

void SessionTable::serviceLog(const std::string& text)
{
    if (m_log)
        m_log(text);
}

} // namespace velkari::server
