#pragma once
// Login throttling. Every wrong password counts against the account and against
// the address it came from; past a few free attempts the next check of that
// account, or from that address, waits, twice as long after each further wrong
// password up to a ceiling. Nothing locks for good: the right password clears
// the account's count, and counts are forgotten after a quiet spell. An address
// also has only a few checks running at once, so one address cannot take the
// hashing threads from everyone else.

#include <cstdint>
#include <unordered_map>

namespace velkari::server {

class LoginThrottle
{
public:
    struct Limits
    {
        int accountFree = 3;  // wrong passwords before the account's checks wait
        int addressFree = 10; // the same for an address (several players may share one)
        int64_t firstDelayMs = 1000;
        int64_t maxDelayMs = 60000;
        int64_t forgetMs = 15 * 60 * 1000;
        int runningPerAddress = 2;
    };

    LoginThrottle() : LoginThrottle(Limits{}) {}
    explicit LoginThrottle(Limits limits) : m_limits(limits) {}

    // Whether a check of the account's password from the address may start now.
    bool mayStart(int32_t account, uint32_t address, int64_t nowMs) const;
    void started(int32_t account, uint32_t address);
    void finished(int32_t account, uint32_t address, bool right, int64_t nowMs);
    // Wrong passwords from the address not yet forgotten.
    int wrongFrom(uint32_t address) const;
    // Forgets what is old; call now and then.
    void prune(int64_t nowMs);

private:
    struct Record
    {
        int wrong = 0;
        int running = 0;
        int64_t lastWrongMs = 0;
        int64_t waitUntilMs = 0;
    };
    void wrong(Record& r, int free, int64_t nowMs) const;

    Limits m_limits;
    std::unordered_map<int32_t, Record> m_accounts;
    std::unordered_map<uint32_t, Record> m_addresses;
};

} // namespace velkari::server
