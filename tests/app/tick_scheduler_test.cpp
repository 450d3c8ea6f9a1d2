// The tick scheduler without a window: how long it sleeps for what is due, and
// that its steps run in order and not at all once stopped. The event-loop side
// (waking, ticking under a modal loop) is tested with the window (Timer.*).

#include "app/tick_scheduler.h"
#include "support/coreapp.h"
#include "support/fakeclock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velkari::test {
namespace {

TEST(TickScheduler, SleepsAsLongAsTheSoonestDueAllows)
{
    // Something due wakes the tick on the full rate's beat after the last tick,
    // as a tick that never slept would have served it.
    const struct
    {
        DueIn due;
        int64_t sinceTick;
        TickPlan plan;
    } cases[] = {
        {0, 0, {kTickMs, Qt::CoarseTimer, false}},
        {0, 30, {kTickMs, Qt::CoarseTimer, false}},
        {1, 0, {kTickMs, Qt::PreciseTimer, true}},
        {10, 30, {20, Qt::PreciseTimer, true}},
        {20, 30, {20, Qt::PreciseTimer, true}},
        {60, 0, {100, Qt::PreciseTimer, true}},
        {400, 0, {400, Qt::PreciseTimer, true}},
        {kRestingTickMs - 60, 0, {kRestingTickMs - 50, Qt::PreciseTimer, true}},
        {kRestingTickMs - 1, 0, {kRestingTickMs, Qt::CoarseTimer, true}},
        {kRestingTickMs, 0, {kRestingTickMs, Qt::CoarseTimer, true}},
        {3'600'000, 0, {kRestingTickMs, Qt::CoarseTimer, true}},
        {std::nullopt, 0, {kRestingTickMs, Qt::CoarseTimer, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planTick(c.due, c.sinceTick), c.plan)
            << (c.due ? *c.due : -1) << " due, " << c.sinceTick << " ms after the tick";
}

// A logo frame due at a clock second and a hold that moves: the soonest wins,
// and a step that moves wins over everything.
TEST(TickScheduler, TheSoonestStepDecidesOnTheClock)
{
    FakeClock clock;
    clock.setMs(10'000);
    bool moving = false;
    const std::time_t frameAt = 12;
    TickScheduler ticks({{{}, [&] { return DueIn(msUntilSecond(clock, frameAt)); }},
                         {{}, [&] { return busyUnless(!moving); }},
                         {{}, {}}});
    EXPECT_EQ(ticks.nextDue(), DueIn(2000));
    EXPECT_EQ(planTick(ticks.nextDue(), 0).ms, kRestingTickMs);
    clock.advanceMs(1700);
    EXPECT_EQ(ticks.nextDue(), DueIn(300));
    EXPECT_EQ(planTick(ticks.nextDue(), 0), (TickPlan{300, Qt::PreciseTimer, true}));
    moving = true;
    EXPECT_EQ(ticks.nextDue(), DueIn(0));
    moving = false;
    clock.advanceMs(300);
    EXPECT_EQ(ticks.nextDue(), DueIn(0)) << "due now";

    TickScheduler nothing(std::vector<TickStep>{TickStep{}});
    EXPECT_EQ(nothing.nextDue(), std::nullopt);
}

TEST(TickScheduler, RunsItsStepsInOrderOnlyWhileStarted)
{
    coreApp();
    std::vector<std::string> ran;
    TickScheduler ticks;
    auto step = [&](std::string name) { return TickStep{[&ran, name] { ran.push_back(name); }}; };
    ticks.setSteps({step("a"),
                    step("b"),
                    {[&] {
                        ran.push_back("stop");
                        ticks.StopTicks();
                    }},
                    step("after the stop")});
    ticks.tickNow();
    EXPECT_TRUE(ran.empty()) << "ticked before the start";

    ASSERT_TRUE(ticks.StartTicks());
    EXPECT_TRUE(ticks.running());
    EXPECT_EQ(ticks.plan(), TickPlan{}) << "starts at the full rate";
    ticks.tickNow();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "stop"}))
        << "a step that stops the ticks ends the tick there";
    EXPECT_FALSE(ticks.running());
    ticks.tickNow();
    EXPECT_EQ(ran.size(), 3u);
}

} // namespace
} // namespace velkari::test
