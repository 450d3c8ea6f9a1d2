// The idle check without a window: how often it reads the pointer, when the tick
// must come back for it, and what the notice's answer does.

#include "support/fakeclock.h"
#include "support/recordingprompts.h"
#include "support/recordingwindowports.h"
#include "ui/idle_watch.h"

#include <gtest/gtest.h>

namespace velkari::test {
namespace {

// Runs the idle check on a fake clock, with recorders for the notice and the service, so time
// passes only when a test advances it. Pointer and listening state come from the world's own
// fields, which a test may change between checks. A test calls IdleCheck, then looks at the reads,
// the next due time or the recorded calls.
struct IdleWorld
{
    FakeClock clock;
    RecordingPrompts prompts;
    RecordingPorts service;
    bool listening = true;
    QPoint cursor{10, 10};
    int reads = 0;
    IdleWatch idle{clock, prompts, service, [this] { return listening; },
                   [this]() -> std::optional<QPoint> {
                       ++reads;
                       return cursor;
                   }};
};

TEST(IdleWatch, ReadsThePointerEveryFewSecondsAndSaysWhenItIsNextDue)
{
    IdleWorld w;
    w.clock.setMs(100'000);
    EXPECT_EQ(w.idle.nextDue(), DueIn(0)) << "never read yet";
    w.idle.IdleCheck();
    EXPECT_EQ(w.reads, 1);
    EXPECT_EQ(w.idle.nextDue(), DueIn(kCursorSampleSeconds * 1000));
    // Stops one step short of the interval: were it 2 s, 39 steps would make 1950 ms, leaving the
    // 50 ms that nextDue reports below.
    for (int ms = 0; ms < kCursorSampleSeconds * 1000 - 50; ms += 50) {
        w.clock.advanceMs(50);
        w.idle.IdleCheck();
    }
    EXPECT_EQ(w.reads, 1) << "a round trip to the display server on every tick";
    EXPECT_EQ(w.idle.nextDue(), DueIn(50));
    w.clock.advanceMs(50);
    w.idle.IdleCheck();
    EXPECT_EQ(w.reads, 2);

    w.listening = false;
    EXPECT_EQ(w.idle.nextDue(), std::nullopt) << "playing alone nothing is asked";
}

TEST(IdleWatch, TheNoticesAnswerDecidesWhetherTheServiceStays)
{
    const struct
    {
        std::optional<NoticeResult> answer;
        std::vector<std::string> calls;
    } cases[] = {
        {std::nullopt, {"Disconnect"}},
        {NoticeResult::Cancel, {"Disconnect"}},
        {NoticeResult::Ok, {}},
    };
    for (const auto& c : cases) {
        IdleWorld w;
        // With no answer queued the notice goes unanswered, which must disconnect just as Cancel
        // does.
        if (c.answer)
            w.prompts.noticeAnswers.push_back(*c.answer);
        // Starts the idle period; the cursor never moves, so the second check finds it expired.
        w.idle.IdleCheck();
        w.clock.advanceSeconds(kIdleSeconds + 1);
        w.idle.IdleCheck();
        EXPECT_EQ(w.prompts.notices.size(), 1u);
        EXPECT_EQ(w.service.calls, c.calls);
    }
}

} // namespace
} // namespace velkari::test
