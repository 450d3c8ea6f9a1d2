// The level meter's bars on the face, and that a meter at rest draws nothing.

#include "ui/level_meter.h"
#include "ui/skin_face.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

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
    meter.Seed();
    EXPECT_FALSE(view.atRest()) << "the flourish has not been shown yet";
    int ticks = 0;
    while (!view.atRest() && ticks < 2000) {
        view.Tick(128);
        ++ticks;
    }
    ASSERT_TRUE(view.atRest()) << "still moving after " << ticks << " ticks";
    EXPECT_GT(view.drawCount(), 1) << "the flourish was never drawn";
    const int draws = view.drawCount();
    for (int i = 0; i < 20; ++i)
        view.Tick(128);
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
    meter.Decay(); // 20 enters the middle bar (odd: one less) and its neighbours
    view.DrawLevelMeter();
    EXPECT_EQ(view.drawCount(), 0) << "odd ticks draw nothing";
    view.DrawLevelMeter();
    ASSERT_EQ(view.drawCount(), 1);
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(kMeterArea.toQRect().contains(updates.back()));

    const QImage& screen = face.windowImage();
    for (int bar = 0; bar < kMeterBarCount; ++bar) {
        const int h = velkari::LevelMeter::BarHeight(meter.level(bar));
        const QRect sprite(kMeterBarSprite.left, kMeterBarSprite.bottom - h, kMeterBarWidth, h);
        EXPECT_TRUE(shows(screen, QPoint(meterBarLeft(bar), kMeterArea.bottom - h), sprite))
            << "bar " << bar << " height " << h;
        // Above the bar the clean face shows.
        if (h < kMeterBarMaxHeight) {
            const QPoint above(meterBarLeft(bar), kMeterArea.bottom - h - 1);
            EXPECT_EQ(screen.pixel(above), skinPixel(above.x(), above.y())) << bar;
        }
    }
    EXPECT_EQ(velkari::LevelMeter::BarHeight(meter.level(9)), 22);
    EXPECT_EQ(velkari::LevelMeter::BarHeight(meter.level(8)), 22);

    // Dying away: the bars change until all are at the minimum, then stop.
    for (int i = 0; i < 400; ++i) {
        meter.Decay();
        view.DrawLevelMeter();
    }
    const int draws = view.drawCount();
    updates.clear();
    for (int i = 0; i < 100; ++i) {
        meter.Decay();
        view.DrawLevelMeter();
    }
    EXPECT_EQ(view.drawCount(), draws);
    EXPECT_TRUE(updates.empty()) << "an idle meter asks for no repaint";
    for (int bar = 0; bar < kMeterBarCount; ++bar)
        EXPECT_EQ(velkari::LevelMeter::BarHeight(meter.level(bar)), kMeterBarMinHeight);
}

} // namespace
} // namespace velkari::test
