#include "playback/levelmeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace velkari {

int LevelMeter::measureEvery(int bitRate)
{
    const int rate = std::clamp(bitRate, 16, 512);
    return 250 / (512 / rate);
}

int LevelMeter::barHeight(int level)
{
    return std::clamp(level + 3, kMinHeight, kMaxHeight);
}

void LevelMeter::measure(const int16_t* samples, int bytes)
{
    if (samples == nullptr || bytes <= 0)
        return;
    const int every = measureEvery(m_bitRate.load(std::memory_order_relaxed));
    const int values = bytes / 2;
    // Values come in groups of three, and a group counts when its first two are in
    // the block; only every `every`-th counted group is measured, so the loop goes
    // from one measured group to the next.
    const int groups = values >= 2 ? (values - 2) / 3 + 1 : 0;
    int counter = m_sampleCounter.load(std::memory_order_relaxed);
    // max: the bit rate can drop while the count is above it; the next group measures.
    int g = std::max(0, every - counter - 1);
    bool measured = false;
    if (g >= groups) {
        counter += groups;
    } else {
        for (; g < groups; g += every) {
            // Full scale is 32767 as well as 32768: both give the top of the meter.
            const int y = std::min(std::abs(static_cast<int>(samples[3 * g + 1])), 32767);
            const int r = static_cast<int>(24.0 * std::sqrt(static_cast<double>(y) / 32767.0));
            m_delay[kNewest].store(2 * r, std::memory_order_relaxed);
            measured = measured || r != 0;
        }
        counter = groups - 1 - (g - every);
    }
    m_sampleCounter.store(counter, std::memory_order_relaxed);
    if (measured)
        stir();
}

bool LevelMeter::atRest() const
{
    for (int i = 0; i < kDelaySteps; ++i)
        if (delay(i) != 0)
            return false;
    // Below zero a bar still shows its least height, and every step keeps it there.
    for (int i = 0; i < kBars; ++i)
        if (level(i) > 0)
            return false;
    return true;
}

void LevelMeter::stir()
{
    // Pairs with the fence in advance(): either the tick sees the new level when it
    // checks for rest, or this sees the meter resting and asks for a tick.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_resting.load(std::memory_order_relaxed) || !m_resting.exchange(false))
        return;
    if (m_wake)
        m_wake();
}

void LevelMeter::advance()
{
    if (atRest()) {
        m_resting.store(true, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (atRest())
            return;
        m_resting.store(false, std::memory_order_relaxed);
    }
    decay();
}

void LevelMeter::decay()
{
    for (int i = 0; i < kNewest; ++i)
        m_delay[size_t(i)].store(delay(i + 1), std::memory_order_relaxed);
    m_levels[kEntryBar].store(delay(0), std::memory_order_relaxed);
    if (const int newest = delay(kNewest); newest != 0)
        m_delay[kNewest].store(newest - 1, std::memory_order_relaxed);
    for (int i = 1; i < kBars; i += 2)
        m_levels[size_t(i)].store(level(i) - 1, std::memory_order_relaxed);
    m_levels[kEntryBar].store(std::clamp(level(kEntryBar), 0, 24), std::memory_order_relaxed);
    for (int i = 0; i < kEntryBar; ++i)
        m_levels[size_t(i)].store(level(i + 1), std::memory_order_relaxed);
    for (int i = kBars - 1; i > kEntryBar; --i)
        m_levels[size_t(i)].store(level(i - 1), std::memory_order_relaxed);
}

void LevelMeter::seed()
{
    setDelay(0, 12);
    setDelay(kNewest, 12);
    m_levels[kEntryBar].store(12, std::memory_order_relaxed);
    setDelay(6, 10);
    setDelay(5, 8);
}

std::array<int, LevelMeter::kBars> LevelMeter::heights() const
{
    std::array<int, kBars> h{};
    for (int i = 0; i < kBars; ++i)
        h[size_t(i)] = barHeight(level(i));
    return h;
}

// --- the output filter

namespace levelfilter {
namespace {

// Hands the meter to create(), whose parameters have no place for it.
std::atomic<LevelMeter*> g_armed{nullptr};

struct Instance
{
    LevelMeter* meter;
    OutputFilterContext* context;
};

const char* name()
{
    return kName;
}

int create(void** instance, unsigned, OutputFilterContext* context)
{
    // The meter is fixed at creation, so a later Arm affects only new instances. Failed allocation
    // comes back as a code, not an exception.
    auto* made = new (std::nothrow) Instance{g_armed.load(), context};
    if (made == nullptr)
        return -100;
    *instance = made;
    return 0;
}

int destroy(void* instance)
{
    delete static_cast<Instance*>(instance);
    return 0;
}

int write(OutputFilterContext* context, int16_t* samples, int bytes, int rate, int channels,
          int reserved)
{
    if (const auto* self = static_cast<const Instance*>(context->instance); self && self->meter)
        self->meter->measure(samples, bytes);
    OutputFilterContext* next = context->next;
    if (next == nullptr || next->write == nullptr)
        return bytes;
    return next->write(next, samples, bytes, rate, channels, reserved);
}

} // namespace

int Fill(OutputFilterDescriptor* descriptor)
{
    *descriptor = OutputFilterDescriptor{};
    descriptor->name = &name;
    descriptor->create = &create;
    descriptor->destroy = &destroy;
    descriptor->write = &write;
    return 0;
}

void Arm(LevelMeter* meter)
{
    g_armed.store(meter);
}

std::string FilterName()
{
    char text[64];
    // The name is Fill's address in hex, so an address of 0x401000 gives "function@401000".
    std::snprintf(text, sizeof text, "function@%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&Fill)));
    return text;
}

void Register(DecoderControl* decoder, LevelMeter& meter)
{
    if (decoder == nullptr)
        return;
    Arm(&meter);
    SendControl(decoder, ControlMessage::AddOutputFilter(FilterName(), &Fill, 0));
}

} // namespace levelfilter
} // namespace velkari
