/*
 * Reads the system clocks: wall time for seconds and their millisecond part, a steady clock for
 * monotonicMs() and the wrapping tick count cut from it.
 */
#include "platform/clock.h"

#include <chrono>

namespace velkari {

std::time_t SystemClock::seconds() const
{
    return std::time(nullptr);
}

int SystemClock::millisecondPart() const
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<int>(ms % 1000);
}

int64_t SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t SystemClock::tickCount() const
{
    return static_cast<uint32_t>(monotonicMs());
}

int64_t msUntilSecond(const Clock& clock, std::time_t second)
{
    // The two readings must come from one second: read again when the
    // millisecond part wrapped between them.
    int part = clock.millisecondPart();
    std::time_t now = clock.seconds();
    // Starting at 10.999, the seconds may already read 11; pairing 999 with 11 would give 1 ms to
    // second 12 where about 1000 are left. The wrapped part, 0, exposes this.
    if (const int again = clock.millisecondPart(); again < part) {
        part = again;
        now = clock.seconds();
    }
    const int64_t whole = int64_t(second - now);
    return whole <= 0 ? 0 : whole * 1000 - part;
}

} // namespace velkari
