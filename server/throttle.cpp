/*
 * Keeps one record per account and one per address, and both must allow a check before it starts.
 * The caller asks mayStart, then calls started, and later finished with the outcome; skipping
 * started would leave the running counts too low to limit anything. Times are passed in, so all
 * calls must use the same millisecond clock.
 */
#include "throttle.h"

#include <algorithm>

namespace velkari::server {

bool LoginThrottle::mayStart(int32_t account, uint32_t address, int64_t nowMs) const
{
    if (auto a = m_accounts.find(account); a != m_accounts.end())
        // One check of an account at a time: parallel guesses would share one wait.
        if (a->second.running > 0 || nowMs < a->second.waitUntilMs)
            return false;
    if (auto r = m_addresses.find(address); r != m_addresses.end())
        if (r->second.running >= m_limits.runningPerAddress || nowMs < r->second.waitUntilMs)
            return false;
    return true;
}

void LoginThrottle::started(int32_t account, uint32_t address)
{
    ++m_accounts[account].running;
    ++m_addresses[address].running;
}

void LoginThrottle::wrong(Record& r, int free, int64_t nowMs) const
{
    r.wrong += 1;
    r.lastWrongMs = nowMs;
    if (r.wrong <= free)
        return;
    // With 3 free and a first delay of 1000 ms, the 4th wrong password waits 1000, the 5th 2000,
    // and the 10th 60000 instead of 64000. The cap of 30 keeps the shift within 64 bits.
    const int doublings = std::min(r.wrong - free - 1, 30);
    const int64_t delay = std::min(m_limits.maxDelayMs, m_limits.firstDelayMs << doublings);
    r.waitUntilMs = nowMs + delay;
}

void LoginThrottle::finished(int32_t account, uint32_t address, bool right, int64_t nowMs)
{
    Record& a = m_accounts[account];
    Record& r = m_addresses[address];
    a.running = std::max(0, a.running - 1);
    r.running = std::max(0, r.running - 1);
    // Only the account is cleared; the address keeps its count, so one good login does not excuse
    // its wrong guesses at other accounts.
    if (right) {
        a.wrong = 0;
        a.waitUntilMs = 0;
        return;
    }
    wrong(a, m_limits.accountFree, nowMs);
    wrong(r, m_limits.addressFree, nowMs);
}

int LoginThrottle::wrongFrom(uint32_t address) const
{
    auto r = m_addresses.find(address);
    return r == m_addresses.end() ? 0 : r->second.wrong;
}

void LoginThrottle::prune(int64_t nowMs)
{
    auto old = [&](const Record& r) {
        // A record with a running check must stay, or its running count would be lost.
        return r.running == 0 && nowMs >= r.waitUntilMs &&
               nowMs - r.lastWrongMs > m_limits.forgetMs;
    };
    std::erase_if(m_accounts, [&](const auto& e) { return old(e.second); });
    std::erase_if(m_addresses, [&](const auto& e) { return old(e.second); });
}

} // namespace velkari::server
