/*
 * Decides when a password check or a registration may start, from counts and waits kept in maps. A
 * caller asks mayStart(), then reports started() and, for logins, finished() with the outcome;
 * these set the waits that the next mayStart() reads. Times are the caller's milliseconds. There
 * is no lock here, so calls must come one at a time.
 */
#include "throttle.h"

#include <algorithm>

namespace velkari::server {

namespace {

int64_t doublingDelay(int beyondFree, int64_t first, int64_t ceiling)
{
    // beyondFree starts at 1, which gives no doubling. With first 1000 and ceiling 60000 the
    // delays are 1000, 2000, 4000 and so on to 32000, then 60000. The cap of 30 keeps the shift
    // from overflowing after many failures.
    const int doublings = std::min(beyondFree - 1, 30);
    return std::min(ceiling, first << doublings);
}

} // namespace

const LoginThrottle::Record* LoginThrottle::find(const std::unordered_map<uint64_t, Record>& map,
                                                 uint64_t key) const
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

bool LoginThrottle::firstTry(int32_t account, uint32_t address) const
{
    const Record* pair = find(m_pairs, pairKey(account, address));
    return !pair || pair->wrong == 0;
}

bool LoginThrottle::knownRight(int32_t account, uint32_t address) const
{
    const Record* pair = find(m_pairs, pairKey(account, address));
    return pair && pair->knownRight;
}

bool LoginThrottle::noisy(uint32_t address) const
{
    const Record* a = find(m_addresses, address);
    return a && a->wrong > m_limits.addressFree;
}

bool LoginThrottle::mayStart(int32_t account, uint32_t address, int64_t nowMs) const
{
    const Record* acc = find(m_accounts, static_cast<uint32_t>(account));
    const Record* from = find(m_addresses, address);
    const Record* pair = find(m_pairs, pairKey(account, address));
    // One check of an account at a time: parallel guesses would share one wait.
    if (acc && acc->running > 0)
        return false;
    if (from && from->running >= m_limits.runningPerAddress)
        return false;
    // A first try skips the account's and the address's waits. from is not null in the last test,
    // since noisy() is true only with a record; below, pair is not null, since firstTry() was
    // false.
    if (firstTry(account, address))
        return !noisy(address) || knownRight(account, address) || nowMs >= from->nextFreshMs;
    return nowMs >= pair->waitUntilMs && (!acc || nowMs >= acc->waitUntilMs) &&
           (!from || nowMs >= from->waitUntilMs);
}

void LoginThrottle::started(int32_t account, uint32_t address, int64_t nowMs)
{
    // The address's turn for a first try is spent when the check starts, so the next one waits
    // freshEveryMs even while this one still runs.
    if (firstTry(account, address) && noisy(address) && !knownRight(account, address))
        m_addresses[address].nextFreshMs = nowMs + m_limits.freshEveryMs;
    ++m_accounts[static_cast<uint32_t>(account)].running;
    ++m_addresses[address].running;
}

void LoginThrottle::wrong(Record& r, int free, int64_t nowMs) const
{
    r.wrong += 1;
    r.lastWrongMs = nowMs;
    // With free 3 the fourth wrong password is the first to set a wait.
    if (r.wrong > free)
        r.waitUntilMs =
            nowMs + doublingDelay(r.wrong - free, m_limits.firstDelayMs, m_limits.maxDelayMs);
}

void LoginThrottle::finished(int32_t account, uint32_t address, bool right, int64_t nowMs)
{
    Record& acc = m_accounts[static_cast<uint32_t>(account)];
    Record& from = m_addresses[address];
    acc.running = std::max(0, acc.running - 1);
    from.running = std::max(0, from.running - 1);
    // The account's and the pair's counts are cleared but not the address's, so one right password
    // does not quieten a noisy address.
    if (right) {
        acc.wrong = 0;
        acc.waitUntilMs = 0;
        Record& pair = m_pairs[pairKey(account, address)];
        pair = Record{};
        pair.knownRight = true;
        pair.lastWrongMs = nowMs; // kept as long as a wrong one would be
        return;
    }
    wrong(acc, m_limits.accountFree, nowMs);
    wrong(from, m_limits.addressFree, nowMs);
    wrong(m_pairs[pairKey(account, address)], m_limits.pairFree, nowMs);
}

int LoginThrottle::wrongFor(int32_t account, uint32_t address) const
{
    const Record* pair = find(m_pairs, pairKey(account, address));
    return pair ? pair->wrong : 0;
}

void LoginThrottle::prune(int64_t nowMs)
{
    auto old = [&](const auto& e) {
        const Record& r = e.second;
        // A running check keeps its record, or finished() would find its count gone.
        return r.running == 0 && nowMs >= r.waitUntilMs && nowMs >= r.nextFreshMs &&
               nowMs - r.lastWrongMs > m_limits.forgetMs;
    };
    std::erase_if(m_accounts, old);
    std::erase_if(m_addresses, old);
    std::erase_if(m_pairs, old);
}

bool RegistrationThrottle::mayStart(uint32_t address, int64_t nowMs) const
{
    auto it = m_addresses.find(address);
    return it == m_addresses.end() || nowMs >= it->second.waitUntilMs;
}

void RegistrationThrottle::started(uint32_t address, int64_t nowMs)
{
    Record& r = m_addresses[address];
    r.count += 1;
    r.lastMs = nowMs;
    // count already includes this start: with free 3 the third start makes the fourth wait 5000
    // ms, and the fourth makes the fifth wait 10000.
    if (r.count >= m_limits.free)
        r.waitUntilMs = nowMs + doublingDelay(r.count - m_limits.free + 1, m_limits.firstDelayMs,
                                              m_limits.maxDelayMs);
}

void RegistrationThrottle::prune(int64_t nowMs)
{
    std::erase_if(m_addresses, [&](const auto& e) {
        return nowMs >= e.second.waitUntilMs && nowMs - e.second.lastMs > m_limits.forgetMs;
    });
}

} // namespace velkari::server
