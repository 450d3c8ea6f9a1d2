/*
 * Reads the system clocks: wall time for seconds and the millisecond part, the steady clock for
 * the rest.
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
    // Keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<uint32_t>(monotonicMs());
}

} // namespace velkari
