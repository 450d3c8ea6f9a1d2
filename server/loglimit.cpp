/*
 * Passes log lines on through two token buckets, one for the source and one for all sources
 * together, and a line needs a whole token in both. line() refills the buckets from the elapsed
 * time, then writes or counts the text. flush() reports counts for sources that have gone quiet
 * and drops their buckets, so it has to be called regularly. One mutex covers all of this state.
 */
#include "loglimit.h"

#include <algorithm>

namespace velkari::server {

namespace {

std::string ipText(uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
           std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255);
}

} // namespace

LogLimiter::LogLimiter(LogSink out, std::function<int64_t()> nowMs, Limits limits)
    : m_out(std::move(out)), m_now(std::move(nowMs)), m_limits(limits)
{
    const int64_t now = m_now();
    m_others = {m_limits.burst, now, 0};
    m_all = {m_limits.allBurst, now, 0};
}

// Adds tokens for the time passed, up to the burst: 250 ms at 2 per second gives 0.5. A clock that
// steps back adds nothing.
void LogLimiter::refill(Bucket& b, double burst, double perSecond, int64_t now) const
{
    if (now > b.refilledMs)
        b.tokens = std::min(burst, b.tokens + static_cast<double>(now - b.refilledMs) * perSecond /
                                                  1000.0);
    b.refilledMs = now;
}

void LogLimiter::report(uint32_t source, Bucket& b)
{
    m_out((&b == &m_others ? std::string("other addresses") : ipText(source)) + ": " +
          std::to_string(b.held) + " more lines held back");
    b.held = 0;
}

void LogLimiter::line(uint32_t source, const std::string& text)
{
    // Held while m_out runs, so the sink must not call back into this object.
    std::lock_guard lock(m_mutex);
    const int64_t now = m_now();
    auto it = m_sources.find(source);
    if (it == m_sources.end() && m_sources.size() < m_limits.maxSources)
        it = m_sources.emplace(source, Bucket{m_limits.burst, now, 0}).first;
    Bucket& b = it == m_sources.end() ? m_others : it->second;
    refill(b, m_limits.burst, m_limits.perSecond, now);
    refill(m_all, m_limits.allBurst, m_limits.allPerSecond, now);
    // The source's own bucket is tested first, so a held line is counted once, either here or in
    // m_heldByAll.
    if (b.tokens < 1) {
        ++b.held;
        return;
    }
    if (m_all.tokens < 1) {
        ++m_heldByAll;
        return;
    }
    if (m_heldByAll > 0) {
        m_out("all addresses: " + std::to_string(m_heldByAll) + " more lines held back");
        m_heldByAll = 0;
    }
    if (b.held > 0)
        report(source, b);
    b.tokens -= 1;
    m_all.tokens -= 1;
    m_out(text);
}

void LogLimiter::flush()
{
    std::lock_guard lock(m_mutex);
    const int64_t now = m_now();
    refill(m_all, m_limits.allBurst, m_limits.allPerSecond, now);
    if (m_heldByAll > 0 && m_all.tokens >= 1) {
        m_out("all addresses: " + std::to_string(m_heldByAll) + " more lines held back");
        m_heldByAll = 0;
    }
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        Bucket& b = it->second;
        refill(b, m_limits.burst, m_limits.perSecond, now);
        if (b.held > 0 && b.tokens >= 1)
            report(it->first, b);
        // A full bucket with nothing held equals a new one, so erasing it loses nothing.
        if (b.held == 0 && b.tokens >= m_limits.burst)
            it = m_sources.erase(it);
        else
            ++it;
    }
    refill(m_others, m_limits.burst, m_limits.perSecond, now);
    if (m_others.held > 0 && m_others.tokens >= 1)
        report(0, m_others);
}

} // namespace velkari::server
