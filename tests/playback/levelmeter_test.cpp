// The level meter's arithmetic, its output filter and the filter in the real engine.

#include "enginefixtures.h"
#include "playback/levelmeter.h"
#include "support/coreapp.h"
#include "support/recordingdecoder.h"
#include "support/recordingprompts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace velkari {
namespace {

using namespace std::chrono_literals;

TEST(LevelMeter, MeasuresEveryNthGroupByBitRate)
{
    const struct
    {
        int bitRate;
        int every;
    } cases[] = {{0, 7},     {8, 7},     {16, 7},    {128, 62},
                 {256, 125}, {257, 250}, {512, 250}, {900, 250}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelMeter::measureEvery(c.bitRate), c.every) << c.bitRate;
}

TEST(LevelMeter, BarHeightsAreLimitedToThreeToTwentySeven)
{
    EXPECT_EQ(LevelMeter::barHeight(-5), 3);
    EXPECT_EQ(LevelMeter::barHeight(0), 3);
    EXPECT_EQ(LevelMeter::barHeight(10), 13);
    EXPECT_EQ(LevelMeter::barHeight(24), 27);
    EXPECT_EQ(LevelMeter::barHeight(48), 27);
}

// A block of `groups` groups of three values whose second value is `peak`.
std::vector<int16_t> block(int groups, int16_t peak)
{
    std::vector<int16_t> v(size_t(groups) * 3, 0);
    // The first and third values stay zero, so a meter that looked at the wrong place would
    // measure silence.
    for (int g = 0; g < groups; ++g)
        v[size_t(g) * 3 + 1] = peak;
    return v;
}

TEST(LevelMeter, MeasuresTheSecondValueOfTheCountedGroup)
{
    const struct
    {
        int16_t peak;
        int stored;
    } cases[] = {{32767, 48}, {-32768, 48}, {8192, 24}, {-8192, 24}, {0, 0}, {60, 2}};
    for (const auto& c : cases) {
        LevelMeter m;
        m.setBitRate(16); // every 7th group
        std::vector<int16_t> v = block(6, c.peak);
        m.measure(v.data(), int(v.size() * 2));
        EXPECT_EQ(m.delay(LevelMeter::kNewest), 0) << "six groups are not yet seven";
        v = block(1, c.peak);
        m.measure(v.data(), int(v.size() * 2));
        EXPECT_EQ(m.delay(LevelMeter::kNewest), c.stored) << c.peak;
    }
}

TEST(LevelMeter, ShortBlocksAndTrailingValuesAreNotMeasured)
{
    LevelMeter m;
    m.setBitRate(16);
    const int16_t one[] = {32767};
    for (int i = 0; i < 20; ++i)
        m.measure(one, 2);
    EXPECT_EQ(m.delay(LevelMeter::kNewest), 0);
    // A group needs both of its first two values inside the block: 7 values hold
    // groups at 0 and 3 only (6 is alone), so 14 blocks count 28 groups, 4 measures.
    std::vector<int16_t> v(7, 30000);
    int measured = 0;
    for (int i = 0; i < 14; ++i) {
        m.setDelay(LevelMeter::kNewest, 0);
        m.measure(v.data(), int(v.size() * 2));
        measured += m.delay(LevelMeter::kNewest) != 0 ? 1 : 0;
    }
    EXPECT_EQ(measured, 4);
}

// The meter one group at a time, as it first counted: the measured value the block
// leaves in the newest delay step, or -1 when the block measures nothing.
struct GroupByGroup
{
    int counter = 0;
    int measure(const std::vector<int16_t>& v, int every)
    {
        int last = -1;
        for (size_t k = 0; k + 1 < v.size(); k += 3) {
            if (++counter < every)
                continue;
            counter = 0;
            const int y = std::min(std::abs(int(v[k + 1])), 32767);
            last = 2 * int(24.0 * std::sqrt(double(y) / 32767.0));
        }
        return last;
    }
};

// Blocks of every length from one value to a few thousand, the bit rate changing
// between them (a drop leaves the count above the new step): the meter measures
// the same groups as one that counts every group.
TEST(LevelMeter, BlockByBlockItMeasuresTheGroupsAGroupByGroupCountWould)
{
    LevelMeter m;
    GroupByGroup reference;
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int rates[] = {512, 128, 16, 320, 24, 512, 32, 64};
    int measuredBlocks = 0;
    for (int b = 0; b < 4000; ++b) {
        const int rate = rates[(b / 37) % 8];
        m.setBitRate(rate);
        std::vector<int16_t> v(b % 50 == 0 ? next() % 4000 : next() % 40 + 1);
        for (auto& x : v)
            x = int16_t(int(next() % 65536) - 32768);
        m.setDelay(LevelMeter::kNewest, -1);
        m.measure(v.data(), int(v.size() * 2));
        const int expected = reference.measure(v, LevelMeter::measureEvery(rate));
        ASSERT_EQ(m.delay(LevelMeter::kNewest), expected) << "block " << b << " of " << v.size();
        measuredBlocks += expected >= 0 ? 1 : 0;
    }
    EXPECT_GT(measuredBlocks, 200); // the stream measured often enough to tell
}

TEST(LevelMeter, AFullScaleValueReachesTheMiddleBarAsTwentyFourAndTravelsOutwards)
{
    LevelMeter m;
    m.setDelay(LevelMeter::kNewest, 48);
    for (int i = 0; i < 6; ++i)
        m.decay();
    EXPECT_EQ(m.level(9), 0) << "six ticks: still in the delay line";
    m.decay();
    EXPECT_EQ(m.delay(LevelMeter::kNewest), 41) << "the newest slot falls by one a tick";
    EXPECT_EQ(m.level(9), 24) << "entry 9 is limited to 24";
    EXPECT_EQ(m.level(8), 24);
    EXPECT_EQ(m.level(10), 24);
    EXPECT_EQ(m.level(7), 0);
    m.decay();
    m.decay();
    // Two ticks on the front has moved two bars out; passing an odd bar cost one.
    EXPECT_EQ(m.level(6), 23);
    EXPECT_EQ(m.level(12), 23);
    EXPECT_EQ(m.level(5), -1) << "beyond the front the bars fall below zero";
    EXPECT_EQ(LevelMeter::barHeight(m.level(5)), 3);
}

TEST(LevelMeter, WithNothingPlayingTheWaveDiesAwayToTheMinimumBars)
{
    LevelMeter m;
    m.seed();
    EXPECT_EQ(m.level(9), 12);
    int previous = m.delay(LevelMeter::kNewest);
    for (int i = 0; i < 200; ++i) {
        m.decay();
        const int newest = m.delay(LevelMeter::kNewest);
        EXPECT_EQ(newest, std::max(previous - 1, 0));
        previous = newest;
    }
    for (int h : m.heights())
        EXPECT_EQ(h, 3);
}

// A last stage that records what reached it.
struct Sink
{
    // The write callback is a plain function with no object of its own, so what it saw is kept in
    // static members.
    static inline std::vector<int16_t> seen;
    static inline int calls = 0;
    static int write(OutputFilterContext*, int16_t* samples, int bytes, int, int, int)
    {
        ++calls;
        seen.assign(samples, samples + bytes / 2);
        // One less than it was given, so a caller that returns this number has passed on this
        // stage's answer and not its own byte count.
        return bytes - 1;
    }
};

TEST(LevelMeterFilter, CreatesAnInstanceMeasuresAndPassesTheBlockOnUnchanged)
{
    LevelMeter meter;
    meter.setBitRate(16);
    // The calls made through the descriptor carry no meter, so the filter has to be told
    // beforehand which one to feed.
    levelfilter::Arm(&meter);
    OutputFilterDescriptor d;
    ASSERT_EQ(levelfilter::Fill(&d), 0);
    EXPECT_STREQ(d.name(), "sample-output-filter");

    OutputFilterContext device{nullptr, &Sink::write, nullptr};
    // The last field is the next stage: own hands its block to device, which ends in Sink.
    OutputFilterContext own{nullptr, d.write, &device};
    ASSERT_EQ(d.create(&own.instance, 0, &own), 0);
    ASSERT_NE(own.instance, nullptr);

    // Seven groups are just enough for one measure at bit rate 16. They make 42 bytes, so the
    // write below must return 41.
    std::vector<int16_t> v = block(7, -32768);
    const std::vector<int16_t> sent = v;
    EXPECT_EQ(own.write(&own, v.data(), int(v.size() * 2), 44100, 2, 0), int(v.size() * 2) - 1);
    EXPECT_EQ(Sink::seen, sent);
    EXPECT_EQ(meter.delay(LevelMeter::kNewest), 48);
    EXPECT_EQ(d.destroy(own.instance), 0);
    EXPECT_EQ(d.destroy(nullptr), 0);
    // The filter must not keep pointing to a meter that ends with this test.
    levelfilter::Arm(nullptr);
}

TEST(LevelMeterFilter, RegistersUnderItsFunctionAddressAtTheFrontOfTheChain)
{
    LevelMeter meter;
    test::RecordingDecoder decoder;
    levelfilter::Register(&decoder, meter);
    ASSERT_EQ(decoder.sent.size(), 1u);
    const ControlMessage& m = decoder.sent[0];
    EXPECT_EQ(m.code, ControlCode::AddOutputFilter);
    EXPECT_EQ(m.first, 0);
    EXPECT_EQ(m.fill, &levelfilter::Fill);
    char expected[64];
    std::snprintf(expected, sizeof expected, "function@%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&levelfilter::Fill)));
    EXPECT_EQ(m.text, expected);
    levelfilter::Register(nullptr, meter); // no decoder: nothing to send, no crash
    levelfilter::Arm(nullptr);
}

TEST(LevelMeterFilter, InTheEngineItSeesTheTrackAndTheTrackStillPlays)
{
    test::coreApp();
    test::TempDir dir;
    const std::string mp3 = dir.file("tone.mp3");
    ASSERT_TRUE(test::makeToneMp3(mp3, 1.0, 1000, 128, 2));
    const std::string wavPath = dir.file("out.wav");
    LevelMeter meter;
    test::RecordingPrompts prompts;
    test::RecordingEvents events;
    {
        // The player lives only in this block, so it is gone before the filter is disarmed and the
        // WAV file is read.
        EngineOptions o;
        o.audioOutput = "wav:" + wavPath;
        CPlayerEvents player(prompts, o);
        player.addListener(&events);
        // Registering also arms the filter with this meter. It is done before the input is opened,
        // so the filter is in place when the track starts.
        levelfilter::Register(player.ControlHandle(), meter);
        meter.setBitRate(128);
        SendControl(player.ControlHandle(), ControlMessage::OpenInput(mp3));
        SendControl(player.ControlHandle(), ControlCode::Play);
        ASSERT_TRUE(test::pumpUntil([&] { return events.has("state 3"); }, 10s));
        EXPECT_FALSE(events.has("failed 23"));
    }
    levelfilter::Arm(nullptr);
    // No thread decays this meter, so the last measured level is still in the slot after the
    // player has gone.
    EXPECT_GT(meter.delay(LevelMeter::kNewest), 0) << "the filter measured nothing";
    test::WavData w;
    ASSERT_TRUE(test::readWav(wavPath, w));
    EXPECT_GT(test::tonePower(w, 0, 1000), 0.04);
}

// The window's tick steps the wave; at rest it changes nothing (a bar below zero
// stays where it is, where every step would lower it) and the tick may rest too:
// a measured level then asks for it once, and the wave comes through as before.
TEST(LevelMeter, AdvanceRestsWithTheMeterAndALevelAsksForTheTickOnce)
{
    LevelMeter meter;
    int wakes = 0;
    meter.setWake([&] { ++wakes; });
    const std::vector<int16_t> loud(3000, 32767);
    meter.measure(loud.data(), int(loud.size() * 2));
    EXPECT_EQ(wakes, 0) << "asked for a tick that had not rested";

    int steps = 0;
    bool entered = false;
    while (!meter.atRest() && steps < 200) {
        meter.advance();
        entered = entered || meter.level(LevelMeter::kEntryBar) > 0;
        ++steps;
    }
    ASSERT_TRUE(meter.atRest()) << "the wave never died away";
    EXPECT_TRUE(entered) << "the level never reached the middle bar";
    std::array<int, LevelMeter::kBars> rested{};
    for (int bar = 0; bar < LevelMeter::kBars; ++bar)
        rested[size_t(bar)] = meter.level(bar);
    for (int i = 0; i < 10; ++i)
        meter.advance();
    for (int bar = 0; bar < LevelMeter::kBars; ++bar)
        EXPECT_EQ(meter.level(bar), rested[size_t(bar)]) << "a resting meter stepped, bar " << bar;
    EXPECT_EQ(wakes, 0);

    meter.measure(loud.data(), int(loud.size() * 2));
    meter.measure(loud.data(), int(loud.size() * 2));
    EXPECT_EQ(wakes, 1) << "a level at rest must ask for the tick, once";
    meter.advance();
    EXPECT_FALSE(meter.atRest());
    for (int i = 0; i < 10; ++i)
        meter.advance();
    EXPECT_GT(meter.level(LevelMeter::kEntryBar), 0) << "the new level did not come through";
}

} // namespace
} // namespace velkari
