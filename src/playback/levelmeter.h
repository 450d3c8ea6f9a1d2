#pragma once
// The output level meter's arithmetic: an output filter samples the amplitude of
// what is about to be played, and a free-running decay thread turns those samples
// into a wave that enters the middle bar and travels outwards to both ends.
//
// Threads: Measure runs on the engine's output thread, Decay on the meter's own
// thread, heights() and setBitRate() on the user-interface thread. Every shared
// value is one 32-bit atomic, written and read whole without a lock; a stale bar
// costs one frame of the meter. Measure never allocates or blocks.

#include "playback/decoder.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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
    static int MeasureEvery(int bitRate);
    // A bar's height in pixels for a level.
    static int BarHeight(int level);

    // Samples a block of signed 16-bit values (length in bytes). Output thread.
    void Measure(const int16_t* samples, int bytes);
    // One 50 ms step of the wave. Meter thread.
    void Decay();
    // The short flourish shown when the meter starts.
    void Seed();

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

    // At rest every bar shows its least height and nothing waits in the delay
    // line: a decay step would change nothing on the face, so the thread sleeps.
    bool atRest() const;
    // The decay thread's sleep at rest: returns once a level is measured or seeded,
    // or at once when the meter is not at rest or `stopping` is set.
    void restUntilStirred(const std::atomic<bool>& stopping);
    // Wakes the thread from restUntilStirred; cheap when it is awake.
    void stir();

private:
    std::array<std::atomic<int32_t>, kBars> m_levels{};
    std::array<std::atomic<int32_t>, kDelaySteps> m_delay{};
    std::atomic<int32_t> m_sampleCounter{0};
    std::atomic<int32_t> m_bitRate{0};
    std::atomic<bool> m_resting{false};
    std::atomic<uint32_t> m_stirs{0};
};

// The meter's decay thread: Decay every 50 ms at a priority below normal, from
// construction until destruction (which wakes it and joins it). While the meter
// is at rest it sleeps until a level arrives, then steps from that moment on.
class LevelMeterThread
{
public:
    explicit LevelMeterThread(LevelMeter& meter);
    ~LevelMeterThread();
    LevelMeterThread(const LevelMeterThread&) = delete;
    LevelMeterThread& operator=(const LevelMeterThread&) = delete;

private:
    void run();

    LevelMeter& m_meter;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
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
