#pragma once
// A bound on the rows that requests without an account may add to the store:
// so many a minute from one address, so many a minute from all of them. What is
// over is counted, not stored. The addresses of one minute are all it remembers,
// and no more of them than it would admit.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace velkari::server {

class AnonymousWriteLimit
{
public:
    struct Limits
    {
        int perAddress = 10; // a minute
        int overall = 600;   // a minute
    };

    AnonymousWriteLimit() : AnonymousWriteLimit(Limits{}) {}
    explicit AnonymousWriteLimit(Limits limits) : m_limits(limits) {}

    // Whether a row from the address may be written now; counts it either way.
    bool admit(uint32_t address, int64_t nowMs);
    // Rows refused since the start.
    std::size_t refused() const { return m_refused; }

private:
    Limits m_limits;
    int64_t m_minuteStartMs = 0;
    int m_admitted = 0;
    std::unordered_map<uint32_t, int> m_perAddress;
    std::size_t m_refused = 0;
};

} // namespace velkari::server
