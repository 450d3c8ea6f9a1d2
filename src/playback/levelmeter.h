#pragma once
// The output level meter's arithmetic: an output filter samples the amplitude of
// what is about to be played, and a decay step every 50 ms turns those samples
// into a wave that enters the middle bar and travels outwards to both ends.
//
// Threads: measure() runs on the engine's output thread; advance(), heights() and
// setBitRate() on the user-interface thread, whose 50 ms tick steps the wave just
// before it draws the bars. Every shared value is one 32-bit atomic, written and
// read whole without a lock; a stale bar costs one frame of the meter. measure()
// never allocates or blocks.

#include "playback/decoder.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace velkari {

class LevelMeter
{
public:
    static constexpr int kBars = 18;
    static constexpr int kDelaySteps = 8;
    // Where new values enter the bars, and the delay line's newest slot.
    static constexpr int kEntryBar = 9;
    static constexpr int kNewest = kDelaySteps - 1;
    static constexpr int kMinHeight = 3;
    static constexpr int kMaxHeight = 27;

    // How many sample groups pass between two measurements at a bit rate in kbit/s;
    // unknown (0) and low rates count as 16, high ones as 512.
    static int measureEvery(int bitRate);
    // A bar's height in pixels for a level.
    static int barHeight(int level);

    // Samples a block of signed 16-bit values (length in bytes). Output thread.
    void measure(const int16_t* samples, int bytes);
    // One 50 ms step of the wave.
    void decay();
    // The tick's step: decay(), except at rest, where a step would change nothing on
    // the face (a bar below zero stays there) and the window's timer may rest too.
    void advance();
    // Called on the output thread when a level arrives at a meter that rests, so
    // that the window's timer comes back; set once, before the filter is armed. It
    // runs inside measure(), so it must not allocate or block either.
    void setWake(std::function<void()> wake) { m_wake = std::move(wake); }
    // The short flourish shown when the meter starts.
    void seed();

    void setBitRate(int kbitPerSecond)
    {
        m_bitRate.store(kbitPerSecond, std::memory_order_relaxed);
    }

    int level(int bar) const { return m_levels[size_t(bar)].load(std::memory_order_relaxed); }
    int delay(int step) const { return m_delay[size_t(step)].load(std::memory_order_relaxed); }
    void setDelay(int step, int value)
    {
        m_delay[size_t(step)].store(value, std::memory_order_relaxed);
        if (value != 0)
            stir();
    }
    std::array<int, kBars> heights() const;

    // At rest every bar shows its least height and nothing waits in the delay line.
    bool atRest() const;

private:
    // A new level: asks for the tick when the meter rests; cheap when it does not.
    void stir();

    std::array<std::atomic<int32_t>, kBars> m_levels{};
    std::array<std::atomic<int32_t>, kDelaySteps> m_delay{};
    std::atomic<int32_t> m_sampleCounter{0};
    std::atomic<int32_t> m_bitRate{0};
    std::atomic<bool> m_resting{false};
    std::function<void()> m_wake;
};

// The output filter that feeds a meter. Its callbacks follow the engine's filter
// contract (playback/decoder.h); the write callback measures and passes every
// block on unchanged to the next stage.
namespace levelfilter {

inline constexpr const char* kName = "sample-output-filter";

// Fills the descriptor. Instances created from it feed the meter that was armed
// last with Arm (none: they only pass blocks on). The engine has no user pointer
// in its filter interface, so the meter is handed over here; the armed meter
// must outlive every filter instance, that is the decoder player.
int Fill(OutputFilterDescriptor* descriptor);
void Arm(LevelMeter* meter);

// "function@<hex address of Fill>", the name the filter is added under.
std::string FilterName();

// Adds the filter at the front of the decoder's output chain. A null handle (no
// decoder) sends nothing.
void Register(DecoderControl* decoder, LevelMeter& meter);

} // namespace levelfilter

} // namespace velkari
