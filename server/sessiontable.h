#pragma once
// The sessions of one service instance, by player address, and what every part
// of the service reads beside them: its settings, its clock, the library and
// the log. Runs on the datagram loop's thread.

#include "library.h"
#include "platform/clock.h"
#include "ports.h"
#include "serviceconfig.h"
#include "session.h"

#include <memory>
#include <unordered_map>

namespace velkari::server {

class SessionTable
{
public:
    using Sessions = std::unordered_map<Address, std::unique_ptr<Session>, AddressHash>;

    SessionTable(const ServiceConfig& config, const Clock& clock, LogSink log);

    const ServiceConfig& config() const { return m_config; }
    const Clock& clock() const { return m_clock; }
    const Library& library() const { return *m_library; }
    std::shared_ptr<const Library> sharedLibrary() const { return m_library; }
    void setLibrary(std::shared_ptr<const Library> library) { m_library = std::move(library); }

    Sessions& sessions() { return m_sessions; }
    std::size_t count() const { return m_sessions.size(); }
    std::size_t countAt(uint32_t ip) const;
    Session* find(const Address& a);
    // A new session at the address, numbered apart from every earlier one there.
    Session& add(const Address& a);
    // Finds the session a finished job belongs to: null when it has gone or been
    // replaced by a new conversation meanwhile.
    Session* stillThere(const Address& a, uint64_t serial);
    // Forgets a session without a word (Conversations::drop ends one).
    void discard(const Address& a);

    void setPeerLog(PeerLogSink log) { m_peerLog = std::move(log); }
    void setProblemLog(LogSink log) { m_problemLog = std::move(log); }
    void log(const Session& s, const std::string& text);
    void log(const Address& from, const std::string& text);
    // The service's own lines, not about one player.
    void serviceLog(const std::string& text);
    // Where problems an operator must see go, even when events are not logged.
    const LogSink& problemLog() const { return m_problemLog ? m_problemLog : m_log; }

private:
    const ServiceConfig& m_config;
    const Clock& m_clock;
    LogSink m_log;
    LogSink m_problemLog;
    PeerLogSink m_peerLog;
    std::shared_ptr<const Library> m_library;
    Sessions m_sessions;
    std::unordered_map<uint32_t, std::size_t> m_sessionsPerAddress;
    uint64_t m_nextSerial = 1;
};

} // namespace velkari::server
