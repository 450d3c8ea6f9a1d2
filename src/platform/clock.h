#pragma once
// The clock port. Every timed rule of the program reads time through it, so tests
// drive state machines with a fake clock instead of sleeping.
// All calls are made on the user-interface thread unless a caller says otherwise;
// SystemClock itself is safe on any thread.

#include <cstdint>
#include <ctime>
#include <optional>

namespace velkari {

class Clock
{
public:
    virtual ~Clock() = default;
    // Whole seconds of the C run-time clock (time()).
    virtual std::time_t seconds() const = 0;
    // The millisecond part of the current time, 0 to 999.
    virtual int millisecondPart() const = 0;
    // A monotonic millisecond clock for animations.
    virtual int64_t monotonicMs() const = 0;
    // The 32-bit system tick count: milliseconds since start, wrapping.
    virtual uint32_t tickCount() const = 0;
};

class SystemClock final : public Clock
{
public:
    std::time_t seconds() const override;
    int millisecondPart() const override;
    int64_t monotonicMs() const override;
    uint32_t tickCount() const override;
};

// How long until a part of the program has something to do: 0 is every tick (it
// is moving now), a number is that many milliseconds from now, and none is not
// until something happens outside (input, the network, the engine).
using DueIn = std::optional<int64_t>;

// The sooner of two.
inline DueIn sooner(DueIn a, DueIn b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return *a < *b ? a : b;
}

// Milliseconds until the clock's whole seconds reach `second` (0 once they have).
int64_t msUntilSecond(const Clock& clock, std::time_t second);

} // namespace velkari
