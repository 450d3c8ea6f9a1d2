#pragma once
// A clock the test sets and advances by hand.

#include "platform/clock.h"

namespace velkari::test {

class FakeClock final : public Clock
{
public:
    std::time_t seconds() const override { return static_cast<std::time_t>(m_ms / 1000); }
    int millisecondPart() const override { return static_cast<int>(m_ms % 1000); }
    int64_t monotonicMs() const override { return m_ms; }
    uint32_t tickCount() const override { return static_cast<uint32_t>(m_ms); }

    void setMs(int64_t ms) { m_ms = ms; }
    void advanceMs(int64_t ms) { m_ms += ms; }
    void advanceSeconds(int64_t s) { m_ms += s * 1000; }

private:
    int64_t m_ms = 1'000'000'000'000; // some time in 2001: realistic and positive
};

} // namespace velkari::test
