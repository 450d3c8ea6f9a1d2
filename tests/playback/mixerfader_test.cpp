// The volume and balance faders over a fake mixer and a fake slider.

#include "playback/mixerfader.h"
#include "support/fakemixer.h"

#include <gtest/gtest.h>
#include <memory>

namespace velkari {
namespace {

using test::FakeMixer;

// A face slider: reversed, its value the range maximum at the left end.
struct FakeSlider final : FaderSlider
{
    // Starts true, so a false seen later must come from a setEnabled(false) call made by the
    // fader.
    bool enabled = true;
    int minimum = 0, maximum = 0, current = 0;
    void setEnabled(bool e) override { enabled = e; }
    void setRange(int lo, int hi) override
    {
        minimum = lo;
        maximum = hi;
    }
    int value() const override { return current; }
    void setValue(int v) override { current = v; }
    bool reversed() const override { return true; }
    // The fader's position (0 = left end).
    int position() const { return maximum - current; }
    // Stores the mirrored value: with a maximum of 100, position 25 becomes value 75. Init must
    // have set the range first. Nothing reaches the mixer until the test calls SetFaderValue, as
    // dragging and writing are separate steps here.
    void moveTo(int position) { current = maximum - position; }
};

constexpr uint32_t kFull = kMixerVolumeMaximum;

// Two faders bound to one mixer line, as volume and balance. The mixer and sliders are declared
// before the faders, so they exist when the faders take them and outlive them.
struct Faders
{
    FakeMixer mixer;
    FakeSlider volumeSlider, panSlider;
    CMixerFader volume{volumeSlider}, pan{panSlider};
    bool volumeBound = false, panBound = false;

    // Kept apart from construction so a test can first set the mixer's presence, channels and
    // values. The results are stored, not asserted, because some tests expect a refusal.
    void init()
    {
        volumeBound = volume.Init(mixer, kMixerLineSpeakers, kMixerLineNoSource,
                                  kMixerControlVolume, CMixerFader::MAIN);
        panBound = pan.Init(mixer, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume,
                            CMixerFader::BALANCE);
    }
};

TEST(MixerFader, WithoutAMixerDeviceBothSlidersStayDisabled)
{
    Faders f;
    f.mixer.present = false;
    f.init();
    EXPECT_FALSE(f.volumeBound);
    EXPECT_FALSE(f.panBound);
    EXPECT_FALSE(f.volumeSlider.enabled);
    EXPECT_FALSE(f.panSlider.enabled);
    f.volume.SetFaderValue(); // unbound: nothing is written
    EXPECT_EQ(f.mixer.writes, 0);
}

TEST(MixerFader, AMonoLineEnablesTheVolumeAndLeavesThePanDisabledInTheMiddle)
{
    Faders f;
    f.mixer.channels = 1;
    // One channel needs a one-element list, and the list compared at the end must still have one
    // element after the write.
    f.mixer.values = {kFull / 4};
    f.init();
    EXPECT_TRUE(f.volumeBound);
    EXPECT_TRUE(f.volumeSlider.enabled);
    EXPECT_EQ(f.volumeSlider.position(), int(kFull / 4));
    EXPECT_FALSE(f.panBound);
    EXPECT_FALSE(f.panSlider.enabled);
    // Refused but not left at an end: a disabled pan is put at half the range.
    EXPECT_EQ(f.panSlider.position(), int(kFull / 2));
    f.volumeSlider.moveTo(int(kFull / 2));
    f.volume.SetFaderValue();
    EXPECT_EQ(f.mixer.values, (std::vector<uint32_t>{kFull / 2}));
}

TEST(MixerFader, ControlsOfTheWrongKindAreRefused)
{
    // The four Init calls differ from a working one in a single argument or setting: the control
    // type, the fader kind 4, the line type 3, and last a step count of 0.
    Faders f;
    EXPECT_FALSE(f.volume.Init(f.mixer, kMixerLineSpeakers, kMixerLineNoSource, 0x20010002,
                               CMixerFader::MAIN))
        << "a mute switch is no fader";
    EXPECT_FALSE(
        f.volume.Init(f.mixer, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume, 4));
    EXPECT_FALSE(
        f.volume.Init(f.mixer, 3, kMixerLineNoSource, kMixerControlVolume, CMixerFader::MAIN))
        << "no monitor line";
    f.mixer.steps = 0;
    EXPECT_FALSE(f.volume.Init(f.mixer, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume,
                               CMixerFader::MAIN));
    // The fake slider began enabled, so this shows that a refused Init turns it off.
    EXPECT_FALSE(f.volumeSlider.enabled);
    EXPECT_EQ(MixerControlTypeName(kMixerControlVolume), "MIXERCONTROL_CONTROLTYPE_VOLUME");
    EXPECT_EQ(MixerLineTypeName(kMixerLineNoSource), "No source line");
    EXPECT_EQ(MixerLineTypeName(0x4242), "---- UNKNOWN LINE TYPE ----");
}

TEST(MixerFader, SlidersShowTheLouderChannelAndTheBalance)
{
    // The volume shows the larger channel. The pan is the middle plus half the range times (right
    // - left) / larger: for a half and a quarter that is (1/4 - 1/2) / (1/2) = -0.5, which gives
    // kFull/2 - kFull/4 = kFull/4. A silent left channel gives +1, the right end.
    const struct
    {
        uint32_t left, right;
        int volume, pan;
    } cases[] = {
        {kFull, kFull, int(kFull), int(kFull / 2)},
        {kFull / 2, kFull / 4, int(kFull / 2), int(kFull / 4)}, // ratio -0.5
        {kFull / 4, kFull / 2, int(kFull / 2), int(kFull * 3 / 4)},
        {0, kFull / 2, int(kFull / 2), int(kFull)},
        {kFull / 2, 0, int(kFull / 2), 0},
    };
    for (const auto& c : cases) {
        Faders f;
        f.mixer.values = {c.left, c.right};
        f.init();
        EXPECT_EQ(f.volumeSlider.position(), c.volume) << c.left << " " << c.right;
        EXPECT_EQ(f.panSlider.position(), c.pan) << c.left << " " << c.right;
    }
}

TEST(MixerFader, SilenceOnBothChannelsLeavesThePanWhereItWas)
{
    Faders f;
    f.mixer.values = {kFull / 2, kFull / 4};
    f.init();
    const int before = f.panSlider.position();
    // With both channels at 0 there is no louder one to divide by, so no balance can be worked
    // out. The volume still has to fall to 0.
    f.mixer.values = {0, 0};
    f.mixer.changed(7);
    EXPECT_EQ(f.panSlider.position(), before);
    EXPECT_EQ(f.volumeSlider.position(), 0);
}

TEST(MixerFader, RaisingTheVolumeKeepsTheBalance)
{
    Faders f;
    f.mixer.values = {kFull / 4, kFull / 8}; // right at half the left: ratio -0.5
    f.init();
    // The louder channel takes the slider's level and the other is scaled by the same factor: from
    // 1/4 to 1/2 is a factor of 2, so 1/8 becomes 1/4. In the second half the factor is 4, and 1/8
    // becomes 1/2.
    f.volumeSlider.moveTo(int(kFull / 2));
    f.volume.SetFaderValue();
    EXPECT_EQ(f.mixer.values, (std::vector<uint32_t>{kFull / 2, kFull / 4}));
    // The other way round keeps the left at half the right.
    Faders g;
    g.mixer.values = {kFull / 8, kFull / 4};
    g.init();
    g.volumeSlider.moveTo(int(kFull));
    g.volume.SetFaderValue();
    EXPECT_EQ(g.mixer.values, (std::vector<uint32_t>{kFull / 2, kFull}));
}

TEST(MixerFader, ThePanKeepsTheLouderChannelAndLowersTheOther)
{
    const struct
    {
        int position;
        std::vector<uint32_t> values;
    } cases[] = {
        {int(kFull / 2), {kFull / 2, kFull / 2}}, // the middle: both at the current level
        {0, {kFull / 2, 0}},
        {int(kFull / 4), {kFull / 2, kFull / 4}},
        {int(kFull * 3 / 4), {kFull / 4, kFull / 2}},
        {int(kFull), {0, kFull / 2}},
    };
    for (const auto& c : cases) {
        Faders f;
        // The level the pan works from is the louder channel, kFull/2; the 1/8 on the right has no
        // part in the results. Position kFull/4 lies halfway from the middle to the left end, so
        // the right gets half the level, kFull/4.
        f.mixer.values = {kFull / 2, kFull / 8};
        f.init();
        f.panSlider.moveTo(c.position);
        f.pan.SetFaderValue();
        EXPECT_EQ(f.mixer.values, c.values) << c.position;
    }
}

TEST(MixerFader, AChangeFromElsewhereMovesTheSlider)
{
    Faders f;
    f.mixer.values = {kFull / 2, kFull / 2};
    f.init();
    f.mixer.values = {kFull / 4, kFull / 8};
    f.mixer.changed(7);
    EXPECT_EQ(f.panSlider.position(), int(kFull / 4));
    f.mixer.changed(8); // another control: not ours
    // These new values are announced under id 99, and the pan reacts to id 7, so it must stay
    // where it was.
    f.mixer.values = {kFull, kFull};
    f.mixer.changed(99);
    EXPECT_EQ(f.panSlider.position(), int(kFull / 4));
    // The pan then works from the values it was told about, not its first ones.
    f.panSlider.moveTo(int(kFull / 2));
    // The last values announced under id 7 were 1/4 and 1/8, so the middle writes the louder,
    // kFull/4, to both channels, although the mixer holds kFull at this moment.
    f.pan.SetFaderValue();
    EXPECT_EQ(f.mixer.values, (std::vector<uint32_t>{kFull / 4, kFull / 4}));
}

} // namespace
} // namespace velkari
