#include "app/tick_scheduler.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <algorithm>

namespace velkari {

namespace {

// What may bring the steps work: input, queued calls (the desktop's, the mixer's,
// other threads'), the engine's notifications, other timers and sockets.
bool bringsWork(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::MetaCall:
    case QEvent::Timer:
    case QEvent::SockAct:
        return true;
    default:
        return type >= QEvent::User;
    }
}

} // namespace

TickPlan planTick(DueIn due, int64_t sinceTickMs)
{
    // Moving parts tick at the full rate; otherwise the tick sleeps until the next
    // thing that is due, and at most a resting period. It wakes on the full rate's
    // beat, when a tick that never slept would have served the thing due: parts
    // due within one period share a tick, and there are never more ticks than at
    // the full rate.
    if (due == 0)
        return {};
    if (!due || *due >= kRestingTickMs)
        return {kRestingTickMs, Qt::CoarseTimer, true};
    const int64_t since = std::max<int64_t>(0, sinceTickMs);
    const int64_t beat = (since + *due + kTickMs - 1) / kTickMs * kTickMs;
    if (beat - since >= kRestingTickMs)
        return {kRestingTickMs, Qt::CoarseTimer, true};
    return {int(beat - since), Qt::PreciseTimer, true};
}

TickScheduler::TickScheduler(std::vector<TickStep> steps) : m_steps(std::move(steps)) {}

TickScheduler::~TickScheduler()
{
    StopTicks();
}

bool TickScheduler::StartTicks()
{
    m_running = true;
    m_plan = {};
    m_timer.start(m_plan.ms, m_plan.type, this);
    if (!m_timer.isActive()) {
        m_running = false;
        return false;
    }
    // Whatever brings work wakes a resting timer, for any window of the program.
    QCoreApplication::instance()->installEventFilter(this);
    // An event loop that waits inside a tick (a notice, a message box) would wait
    // without ticks: Qt holds a timer back while its own event is handled. A timer
    // started afresh is a new one that fires in there, so the connection, the
    // display and the lid go on under any modal window.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!m_tickHoldsTimer || !m_timer.isActive())
                return;
            m_tickHoldsTimer = false;
            m_timer.start(m_plan.ms, m_plan.type, this);
        });
    }
    return true;
}

void TickScheduler::StopTicks()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    disconnect(m_aboutToBlock);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TickScheduler::tickNow()
{
    if (!m_running)
        return;
    if (m_before)
        m_before();
    for (const TickStep& step : m_steps) {
        if (!m_running)
            break;
        if (step.tick)
            step.tick();
    }
    if (m_after)
        m_after();
}

DueIn TickScheduler::nextDue() const
{
    DueIn due;
    for (const TickStep& step : m_steps) {
        if (!step.due)
            continue;
        due = sooner(due, step.due());
        if (due == 0)
            return due;
    }
    return due;
}

void TickScheduler::tickEvery(const TickPlan& plan)
{
    const bool same = m_timer.isActive() && plan.ms == m_plan.ms && plan.type == m_plan.type;
    m_plan = plan;
    if (!same)
        m_timer.start(plan.ms, plan.type, this);
}

void TickScheduler::settle()
{
    if (!m_running || !m_timer.isActive())
        return;
    tickEvery(planTick(nextDue(), m_sinceTick.isValid() ? m_sinceTick.elapsed() : 0));
}

void TickScheduler::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer.timerId()) {
        QObject::timerEvent(e);
        return;
    }
    // Only a loop that waits inside this tick starts the timer afresh (above); a
    // tick that opens nothing leaves it alone.
    const bool outerHolds = m_tickHoldsTimer;
    m_tickHoldsTimer = true;
    // A tick brought at once by news keeps the beat where it was: the parts
    // served on it (the meter's frames) keep their pace.
    if (!m_brought || !m_sinceTick.isValid())
        m_sinceTick.start();
    m_brought = false;
    tickNow();
    m_tickHoldsTimer = outerHolds;
    settle();
}

bool TickScheduler::eventFilter(QObject* watched, QEvent* e)
{
    // The resting tick itself is no news: it ticks and settles the timer itself.
    const bool ownTick = e->type() == QEvent::Timer && watched == this &&
                         static_cast<QTimerEvent*>(e)->timerId() == m_timer.timerId();
    // The tick comes at once: a datagram, say, is read without waiting for a
    // period to pass.
    if (m_plan.resting && m_running && !ownTick && bringsWork(e->type())) {
        m_brought = true;
        tickEvery({0, Qt::PreciseTimer, false});
    }
    return QObject::eventFilter(watched, e);
}

} // namespace velkari
