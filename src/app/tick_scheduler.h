#pragma once
// The one timer of the player: its steps run in order on the user-interface
// thread. While a step moves it ticks every 50 ms; otherwise it sleeps until the
// soonest step is due (a logo frame, a ticker's hold, a retry), on the beat of
// the 50 ms tick and at most a second, and whatever may bring work (input, a
// queued call, the engine, a datagram, another thread's ring) wakes it at once.

#include "platform/clock.h"
#include "ports/uiports.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <vector>

namespace velkari {

// The full rate.
inline constexpr int kTickMs = 50;
// The longest sleep: a step whose work comes from outside is never missed for
// longer than this.
inline constexpr int kRestingTickMs = 1000;

// One part of the tick: what it does, and when it next has something to do
// (0 is every tick, none is not until something happens outside). An empty
// `due` is never due.
struct TickStep
{
    std::function<void()> tick;
    std::function<DueIn()> due;
};

// Due every tick unless at rest.
inline DueIn busyUnless(bool atRest)
{
    return atRest ? DueIn() : DueIn(0);
}

// The timer's next period for a soonest due, `sinceTickMs` after the last tick.
struct TickPlan
{
    int ms = kTickMs;
    Qt::TimerType type = Qt::CoarseTimer;
    bool resting = false;
    bool operator==(const TickPlan&) const = default;
};
TickPlan planTick(DueIn due, int64_t sinceTickMs);

class TickScheduler final : public QObject, public Ticks
{
public:
    explicit TickScheduler(std::vector<TickStep> steps = {});
    ~TickScheduler() override;

    // The steps, in the order they run. Set before the ticks start.
    void setSteps(std::vector<TickStep> steps) { m_steps = std::move(steps); }
    // Run around every tick's steps while started (after also when a step
    // stopped the ticks), as the window's painting of what they drew needs.
    void setAround(std::function<void()> before, std::function<void()> after)
    {
        m_before = std::move(before);
        m_after = std::move(after);
    }

    bool StartTicks() override;
    void StopTicks() override;
    bool running() const { return m_running; }

    // Runs every step once, as a tick does; nothing while stopped.
    void tickNow();
    // The soonest due of all steps.
    DueIn nextDue() const;
    // Whether the timer sleeps past a period because nothing moves.
    bool resting() const { return m_plan.resting; }
    // The period the timer runs at now.
    const TickPlan& plan() const { return m_plan; }

protected:
    void timerEvent(QTimerEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void tickEvery(const TickPlan& plan);
    // After a tick: sleep when nothing has work, tick again when something has.
    void settle();

    std::vector<TickStep> m_steps;
    std::function<void()> m_before;
    std::function<void()> m_after;
    QBasicTimer m_timer;
    QElapsedTimer m_sinceTick; // since the last tick on the beat
    bool m_brought = false;    // the next tick comes at once for news
    TickPlan m_plan;
    bool m_running = false;
    // Set while a tick runs and its timer is the one Qt holds back (see timerEvent).
    bool m_tickHoldsTimer = false;
    QMetaObject::Connection m_aboutToBlock;
};

} // namespace velkari
