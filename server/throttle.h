#pragma once
// Login and registration throttling.
//
// A wrong password counts against the account, against the address it came
// from, and against the two together. Past a few free attempts the next check of
// that account from that address waits, twice as long after each further wrong
// password up to a ceiling; so does every check from an address, or of an
// account, that has had too many, except a first try: one of an account that
// has never failed from that address. That is how an owner behind the same
// router as a guesser still gets in at once. A guesser could hide behind first
// tries by naming another account each time, so an address with too many wrong
// passwords gets one first try every freshEveryMs, except for an account whose
// right password came from there lately. Nothing locks for good: the
// right password clears the account's counts, and counts are forgotten after a
// quiet spell. An address also has only a few checks running at once, so one
// address cannot take the hashing threads from everyone else.

#include <cstdint>
#include <unordered_map>

namespace velkari::server {

class LoginThrottle
{
public:
    struct Limits
    {
        int pairFree = 3;     // wrong passwords for one account from one address
        int accountFree = 10; // for one account from anywhere
        int addressFree = 10; // from one address (several players may share one)
        int64_t firstDelayMs = 1000;
        int64_t maxDelayMs = 60000;
        int64_t forgetMs = 15 * 60 * 1000;
        int64_t freshEveryMs = 1000; // first tries from an address past addressFree
        int runningPerAddress = 2;
    };

    LoginThrottle() : LoginThrottle(Limits{}) {}
    explicit LoginThrottle(Limits limits) : m_limits(limits) {}

    // Whether a check of the account's password from the address may start now.
    bool mayStart(int32_t account, uint32_t address, int64_t nowMs) const;
    void started(int32_t account, uint32_t address, int64_t nowMs);
    void finished(int32_t account, uint32_t address, bool right, int64_t nowMs);
    // Wrong passwords for the account from the address not yet forgotten: the
    // checks waiting with the fewest go first.
    int wrongFor(int32_t account, uint32_t address) const;
    // Forgets what is old; call now and then.
    void prune(int64_t nowMs);

private:
    struct Record
    {
        int wrong = 0;
        int running = 0;
        int64_t lastWrongMs = 0;
        int64_t waitUntilMs = 0;
        int64_t nextFreshMs = 0; // addresses only
        bool knownRight = false; // pairs only: the right password came from there
    };
    static uint64_t pairKey(int32_t account, uint32_t address)
    {
        return (uint64_t{static_cast<uint32_t>(account)} << 32) | address;
    }
    const Record* find(const std::unordered_map<uint64_t, Record>& map, uint64_t key) const;
    bool firstTry(int32_t account, uint32_t address) const;
    bool knownRight(int32_t account, uint32_t address) const;
    bool noisy(uint32_t address) const;
    void wrong(Record& r, int free, int64_t nowMs) const;

    Limits m_limits;
    std::unordered_map<uint64_t, Record> m_accounts;
    std::unordered_map<uint64_t, Record> m_addresses;
    std::unordered_map<uint64_t, Record> m_pairs;
};

// New accounts from one address: a few free, then each waits twice as long as
// the one before (from firstDelayMs up to maxDelayMs, which stays below the
// session's time-out: the player waits on the answer). Forgotten after a quiet spell.
class RegistrationThrottle
{
public:
    struct Limits
    {
        int free = 3;
        int64_t firstDelayMs = 5000;
        int64_t maxDelayMs = 60000;
        int64_t forgetMs = 15 * 60 * 1000;
    };

    RegistrationThrottle() : RegistrationThrottle(Limits{}) {}
    explicit RegistrationThrottle(Limits limits) : m_limits(limits) {}

    bool mayStart(uint32_t address, int64_t nowMs) const;
    void started(uint32_t address, int64_t nowMs);
    void prune(int64_t nowMs);

private:
    struct Record
    {
        int count = 0;
        int64_t lastMs = 0;
        int64_t waitUntilMs = 0;
    };
    Limits m_limits;
    std::unordered_map<uint32_t, Record> m_addresses;
};

} // namespace velkari::server
