// The face's volume and pan sliders bound to a mixer: where the knobs sit, what a
// drag writes, and that a player without a mixer leaves both sliders dead.

#include "support/fakemixer.h"
#include "ui/mixer_sliders.h"
#include "window_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using namespace velkari::skin;

constexpr uint32_t kFull = kMixerVolumeMaximum;

TEST(MixerSliders, KnobsShowTheMixerAndADragOnTheFaceSetsIt)
{
    WindowWorld w;
    FakeMixer mixer;
    mixer.values = {kFull / 2, kFull / 4};
    MixerSliders sliders(w.window->volumeSlider(), w.window->balanceSlider(), mixer);
    CSkinSlider& volume = w.window->volumeSlider();
    CSkinSlider& pan = w.window->balanceSlider();
    EXPECT_TRUE(volume.isEnabled());
    EXPECT_TRUE(pan.isEnabled());
    // Half volume sits halfway along the volume track, the pan a quarter along.
    EXPECT_NEAR(volume.position(), volume.travel() / 2, 1);
    EXPECT_NEAR(pan.position(), pan.travel() / 4, 1);
    EXPECT_TRUE(shows(w.screen(), volume.track().topLeft() + QPoint(volume.position(), 0),
                      kVolumeKnob.toQRect()));

    // Dragging the volume knob to the right end: the louder channel goes to full,
    // the other keeps its share.
    QTest::mousePress(&volume, Qt::LeftButton, {}, {volume.width() / 2, 3});
    QTest::mouseMove(&volume, {volume.width() - 1, 3});
    QTest::mouseRelease(&volume, Qt::LeftButton, {}, {volume.width() - 1, 3});
    EXPECT_EQ(mixer.values[0], kFull);
    EXPECT_EQ(mixer.values[1], kFull / 2);

    // A click at the left end of the pan leaves only the left channel.
    mixer.changed(7);
    QTest::mouseClick(&pan, Qt::LeftButton, {}, {1, 3});
    EXPECT_EQ(mixer.values, (std::vector<uint32_t>{kFull, 0}));
}

// The desktop's volume is 0 to 1, loudest at 1, on sliders whose loudest end has
// the smallest value.
TEST(MixerSliders, TheDesktopsVolumeLevelIsTheReversedSlider)
{
    WindowWorld w;
    FakeMixer mixer;
    mixer.values = {kFull / 2, kFull / 2};
    MixerSliders sliders(w.window->volumeSlider(), w.window->balanceSlider(), mixer);
    ASSERT_TRUE(sliders.volumeLevel());
    EXPECT_NEAR(*sliders.volumeLevel(), 0.5, 0.02);
    const struct
    {
        double level;
        uint32_t loudest;
    } cases[] = {{1.0, kFull}, {0.0, 0}, {0.25, kFull / 4}};
    for (const auto& c : cases) {
        sliders.setVolumeLevel(c.level);
        EXPECT_NEAR(*sliders.volumeLevel(), c.level, 0.02) << c.level;
        EXPECT_NEAR(double(std::max(mixer.values[0], mixer.values[1])), double(c.loudest),
                    kFull * 0.02)
            << c.level;
    }

    FakeMixer none;
    none.present = false;
    MixerSliders dead(w.window->volumeSlider(), w.window->balanceSlider(), none);
    EXPECT_EQ(dead.volumeLevel(), std::nullopt);
    dead.setVolumeLevel(1.0);
    EXPECT_EQ(none.writes, 0);
}

TEST(MixerSliders, WithoutAMixerBothSlidersIgnoreTheMouse)
{
    WindowWorld w;
    FakeMixer mixer;
    mixer.present = false;
    MixerSliders sliders(w.window->volumeSlider(), w.window->balanceSlider(), mixer);
    EXPECT_FALSE(w.window->volumeSlider().isEnabled());
    EXPECT_FALSE(w.window->balanceSlider().isEnabled());
    CSkinSlider& volume = w.window->volumeSlider();
    const int before = volume.position();
    QTest::mouseClick(&volume, Qt::LeftButton, {}, {volume.width() - 1, 3});
    EXPECT_EQ(volume.position(), before);
    EXPECT_EQ(mixer.writes, 0);
}

TEST(MixerSliders, TheSlidersGoDeadWithTheMixerAndComeBackWithIt)
{
    WindowWorld w;
    FakeMixer mixer;
    mixer.values = {kFull, kFull};
    MixerSliders sliders(w.window->volumeSlider(), w.window->balanceSlider(), mixer);
    CSkinSlider& volume = w.window->volumeSlider();
    CSkinSlider& pan = w.window->balanceSlider();
    const auto knobShows = [&](CSkinSlider& s, const SkinRect& knob) {
        return shows(w.screen(), s.track().topLeft() + QPoint(s.position(), 0), knob.toQRect());
    };
    ASSERT_TRUE(knobShows(volume, kVolumeKnob));
    ASSERT_TRUE(knobShows(pan, kBalanceKnob));

    // The sound server went away: both sliders are dead and look it.
    mixer.setPresent(false);
    EXPECT_FALSE(volume.isEnabled());
    EXPECT_FALSE(pan.isEnabled());
    EXPECT_FALSE(knobShows(volume, kVolumeKnob));
    EXPECT_FALSE(knobShows(pan, kBalanceKnob));

    // It is back with another volume: the sliders show it and drive it again.
    mixer.values = {kFull / 2, kFull / 2};
    mixer.setPresent(true);
    EXPECT_TRUE(volume.isEnabled());
    EXPECT_TRUE(pan.isEnabled());
    EXPECT_TRUE(knobShows(volume, kVolumeKnob));
    EXPECT_NEAR(volume.position(), volume.travel() / 2, 1);
    const int writes = mixer.writes;
    QTest::mouseClick(&volume, Qt::LeftButton, {}, {volume.width() - 1, 3});
    EXPECT_GT(mixer.writes, writes);
    EXPECT_EQ(mixer.values[0], kFull);
}

} // namespace
} // namespace velkari::test
