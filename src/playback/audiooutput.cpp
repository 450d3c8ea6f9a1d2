/*
 * Implements two sinks for 16-bit sample blocks: one that only keeps time and one that forwards to
 * libout123. Both derive a frame size in start(), which the byte-to-seconds conversions depend on,
 * so start() has to succeed before play(). The silent sink models its queue as a single point in
 * time that play() pushes forward, resume() shifts and drop() pulls back to the present.
 */
#include "playback/audiooutput.h"

#include <out123.h>
#include <thread>

namespace velkari {

bool NullOutput::start(long rate, int channels)
{
    if (rate <= 0 || channels <= 0)
        return false;
    m_rate = rate;
    m_frameBytes = 2 * channels;
    m_queuedUntil = Clock::now();
    m_paused = false;
    return true;
}

size_t NullOutput::play(const void*, size_t bytes)
{
    if (!m_realTime)
        return bytes;
    // Whole frames over the rate: 17640 bytes of 16-bit stereo are 4410 frames, or 0.1 s at 44100
    // Hz.
    const auto length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(bytes / m_frameBytes) / double(m_rate)));
    const auto now = Clock::now();
    // Without this reset, a late caller's later blocks would be taken without any wait until the
    // lost time was made up.
    if (m_queuedUntil < now)
        m_queuedUntil = now; // an underrun: the "device" ran dry meanwhile
    m_queuedUntil += length;
    // Like a device with a short buffer: take the block once no more than about a
    // tenth of a second is still waiting to be heard.
    std::this_thread::sleep_until(m_queuedUntil - std::chrono::milliseconds(100));
    return bytes;
}

void NullOutput::pause()
{
    if (!m_paused) {
        m_paused = true;
        m_pausedAt = Clock::now();
    }
}

void NullOutput::resume()
{
    if (m_paused) {
        m_paused = false;
        // Time spent paused was not heard, so the end of the queue moves back by that much.
        m_queuedUntil += Clock::now() - m_pausedAt;
    }
}

void NullOutput::drop()
{
    m_queuedUntil = Clock::now();
    // Restarts the pause here too, so a later resume() adds only the time since the drop and the
    // queue stays empty.
    m_pausedAt = m_queuedUntil;
}

void NullOutput::drain()
{
    if (m_realTime && !m_paused)
        std::this_thread::sleep_until(m_queuedUntil);
    m_queuedUntil = Clock::now();
}

double NullOutput::buffered() const
{
    const auto end = m_paused ? m_queuedUntil - (Clock::now() - m_pausedAt) : m_queuedUntil;
    const double s = std::chrono::duration<double>(end - Clock::now()).count();
    return m_realTime && s > 0 ? s : 0.0;
}

std::unique_ptr<Out123Output> Out123Output::open(const std::string& spec)
{
    std::string driver = "pulse,alsa";
    std::string device;
    if (!spec.empty()) {
        // Only the first colon splits: "alsa:hw:0" gives driver "alsa" and device "hw:0". Without
        // a colon the whole text is the driver.
        const size_t colon = spec.find(':');
        driver = spec.substr(0, colon);
        if (colon != std::string::npos)
            device = spec.substr(colon + 1);
    }
    out123_handle* ao = out123_new();
    if (!ao)
        return nullptr;
    out123_param_int(ao, OUT123_FLAGS, OUT123_QUIET);
    if (out123_open(ao, driver.c_str(), device.empty() ? nullptr : device.c_str()) != OUT123_OK) {
        out123_del(ao);
        return nullptr;
    }
    return std::unique_ptr<Out123Output>(new Out123Output(ao));
}

Out123Output::~Out123Output()
{
    out123_del(m_handle);
}

bool Out123Output::start(long rate, int channels)
{
    if (m_started)
        stop();
    if (out123_start(m_handle, rate, channels, MPG123_ENC_SIGNED_16) != OUT123_OK)
        return false;
    // Stored only on success; after a failed restart m_started stays false and buffered() reports
    // 0.
    m_rate = rate;
    m_frameBytes = 2 * channels;
    m_started = true;
    return true;
}

size_t Out123Output::play(const void* data, size_t bytes)
{
    return out123_play(m_handle, const_cast<void*>(data), bytes);
}

void Out123Output::pause()
{
    out123_pause(m_handle);
}

void Out123Output::resume()
{
    out123_continue(m_handle);
}

void Out123Output::drop()
{
    out123_drop(m_handle);
}

void Out123Output::drain()
{
    out123_drain(m_handle);
}

void Out123Output::stop()
{
    if (m_started)
        out123_stop(m_handle);
    m_started = false;
}

double Out123Output::buffered() const
{
    if (!m_started || m_rate <= 0)
        return 0.0;
    return double(out123_buffered(m_handle)) / double(m_frameBytes) / double(m_rate);
}

} // namespace velkari
