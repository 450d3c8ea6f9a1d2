// The level meter's bars on the face, that a meter at rest draws nothing, and that
// ticked only when its next frame is due it draws what a meter ticked every 50 ms
// draws.

#include "ui/level_meter.h"
#include "ui/skin_face.h"
#include "window_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace velkari::test {
namespace {

using namespace velkari::skin;

// The start-up flourish moves the bars, dies away within a few seconds of ticks,
// and the meter then rests with the face showing its last bars.
TEST(LevelMeterView, TicksTheWaveUntilItAndTheFaceRest)
{
    SkinFace face(SyntheticSkin());
    velkari::LevelMeter meter;
    CLevelMeterView view(face, meter);
    meter.seed();
    EXPECT_FALSE(view.atRest()) << "the flourish has not been shown yet";
    int ticks = 0;
    while (!view.atRest() && ticks < 2000) {
        view.Tick(128, ticks * 50);
        ++ticks;
    }
    ASSERT_TRUE(view.atRest()) << "still moving after " << ticks << " ticks";
    EXPECT_GT(view.drawCount(), 1) << "the flourish was never drawn";
    const int draws = view.drawCount();
    for (int i = 0; i < 20; ++i)
        view.Tick(128, (ticks + i) * 50);
    EXPECT_EQ(view.drawCount(), draws) << "a resting meter draws nothing";
    EXPECT_TRUE(view.atRest());
}

TEST(LevelMeterView, DrawsEveryOtherTickFromTheBarStripAndNothingAtRest)
{
    SkinFace face(SyntheticSkin());
    std::vector<QRect> updates;
    face.setUpdateSink([&](const QRect& r) { updates.push_back(r); });
    velkari::LevelMeter meter;
    CLevelMeterView view(face, meter);

    meter.setDelay(1, 20);
    meter.decay(); // 20 enters the middle bar (odd: one less) and its neighbours
    view.DrawLevelMeter();
    EXPECT_EQ(view.drawCount(), 0) << "odd ticks draw nothing";
    view.DrawLevelMeter();
    ASSERT_EQ(view.drawCount(), 1);
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(kMeterArea.toQRect().contains(updates.back()));

    const QImage& screen = face.windowImage();
    for (int bar = 0; bar < kMeterBarCount; ++bar) {
        const int h = velkari::LevelMeter::barHeight(meter.level(bar));
        const QRect sprite(kMeterBarSprite.left, kMeterBarSprite.bottom - h, kMeterBarWidth, h);
        EXPECT_TRUE(shows(screen, QPoint(meterBarLeft(bar), kMeterArea.bottom - h), sprite))
            << "bar " << bar << " height " << h;
        // Above the bar the clean face shows.
        if (h < kMeterBarMaxHeight) {
            const QPoint above(meterBarLeft(bar), kMeterArea.bottom - h - 1);
            EXPECT_EQ(screen.pixel(above), skinPixel(above.x(), above.y())) << bar;
        }
    }
    EXPECT_EQ(velkari::LevelMeter::barHeight(meter.level(9)), 22);
    EXPECT_EQ(velkari::LevelMeter::barHeight(meter.level(8)), 22);

    // Dying away: the bars change until all are at the minimum, then stop.
    for (int i = 0; i < 400; ++i) {
        meter.decay();
        view.DrawLevelMeter();
    }
    const int draws = view.drawCount();
    updates.clear();
    for (int i = 0; i < 100; ++i) {
        meter.decay();
        view.DrawLevelMeter();
    }
    EXPECT_EQ(view.drawCount(), draws);
    EXPECT_TRUE(updates.empty()) << "an idle meter asks for no repaint";
    for (int bar = 0; bar < kMeterBarCount; ++bar)
        EXPECT_EQ(velkari::LevelMeter::barHeight(meter.level(bar)), kMeterBarMinHeight);
}

// One meter and the face it draws on.
struct MeterOnFace
{
    SkinFace face{SyntheticSkin()};
    velkari::LevelMeter meter;
    CLevelMeterView view{face, meter};
    int ticks = 0;
    void tick(int64_t nowMs)
    {
        ++ticks;
        view.Tick(128, nowMs);
    }
};

TEST(LevelMeterView, TickedOnlyWhenAFrameIsDueItDrawsWhatOneTickedEvery50MsDraws)
{
    // Levels arrive with each frame: loud, quiet, silence (the meter comes to rest
    // and later starts again), and a late tick that has to catch up.
    struct Case
    {
        const char* name;
        std::function<int(int64_t)> levelAt; // after a frame at that time; 0: none arrives
        int64_t lateTickAt;                  // the due meter's tick comes 70 ms late
    };
    const std::vector<Case> cases{
        {"loud, then quiet", [](int64_t t) { return t < 3000 ? 8 + int(t / 100 % 9) : 3; }, -1},
        {"a pause, then sound again",
         [](int64_t t) { return t < 1500 || t > 4500 ? 10 + int(t / 100 % 5) * 2 : 0; }, -1},
        {"a late tick", [](int64_t t) { return 4 + int(t / 100 % 7) * 2; }, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterOnFace every, due;
        std::optional<int64_t> dueAt = 0;
        for (int64_t t = 0; t <= 7000; t += 50) {
            every.tick(t);
            bool late = false;
            bool frame = !dueAt; // a resting meter takes a level at any time
            if (dueAt && t >= *dueAt) {
                late = c.lateTickAt >= 0 && t == c.lateTickAt;
                if (!late)
                    due.tick(t);
                frame = !late;
            }
            // News brings ticks between the due ones: 10 ms after a step it
            // steps nothing, 60 ms after one it takes the step due 10 ms ago.
            int64_t now = t;
            if (t % 350 == 0) {
                now = t + 10;
                due.view.Tick(128, now);
            }
            if (late) {
                now = t + 70;
                due.tick(now);
                every.tick(now);
            }
            if (const std::optional<int64_t> in = due.view.nextDue(now))
                dueAt = now + *in;
            else
                dueAt.reset();
            // The level comes just after a frame: one that came between a
            // frame's two steps would enter at the second step only.
            if (frame && c.levelAt(t) != 0) {
                every.meter.setDelay(LevelMeter::kNewest, c.levelAt(t));
                due.meter.setDelay(LevelMeter::kNewest, c.levelAt(t));
                // A level at a resting meter wakes the window at once.
                if (!dueAt)
                    dueAt = t;
            }
            ASSERT_EQ(every.face.windowImage(), due.face.windowImage()) << "at " << t << " ms";
        }
        EXPECT_GT(every.view.drawCount(), 20);
        EXPECT_EQ(due.view.drawCount(), every.view.drawCount());
        EXPECT_LT(due.ticks, every.ticks * 3 / 5) << "ticked more often than its frames";
    }
}

} // namespace
} // namespace velkari::test
