// Another thread's ring reaches the event loop as one socket event, and the loop
// is quiet again once it has seen it.
#include "platform/loopwake.h"

#include "support/coreapp.h"

#include <QEvent>
#include <QObject>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace velkari {
namespace {

using namespace std::chrono_literals;

class SocketEvents : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::SockAct)
            ++seen;
        return QObject::eventFilter(watched, e);
    }
};

TEST(LoopWake, ARingFromAnotherThreadWakesTheLoopOnceAndThenItRests)
{
    QCoreApplication& app = test::coreApp();
    SocketEvents events;
    app.installEventFilter(&events);
    LoopWake wake;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int before = events.seen;
        std::thread([&] {
            wake.ring();
            wake.ring();
        }).join();
        EXPECT_TRUE(test::pumpUntil([&] { return events.seen > before; }, 5s));
        // Emptied when seen: a ring left standing would wake the loop for ever.
        test::pumpUntil([] { return false; }, 200ms);
        EXPECT_EQ(events.seen, before + 1);
    }
    app.removeEventFilter(&events);
}

} // namespace
} // namespace velkari
