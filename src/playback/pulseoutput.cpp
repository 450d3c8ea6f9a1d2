#include "playback/pulseoutput.h"

#include <algorithm>
#include <chrono>
#include <pulse/pulseaudio.h>
#include <thread>

namespace velkari {

namespace {

// About 0.4 s queued at the server: the level meter's wave, which enters the face
// 350 ms after it was measured, shows about when its sound is heard, and the server
// asks for more about eight times a second. Pause and stop do not wait for it (the
// server takes back what it has not played), and the elapsed time counts it.
constexpr pa_usec_t TargetLatencyUs = 400 * 1000;
// Playback starts once this much is queued, as it did with a fifth of a second: a
// stream that arrives no faster than it plays would otherwise start later.
constexpr pa_usec_t StartAfterUs = 180 * 1000;
// How often a lost sound server is asked for again.
constexpr int RecoverEveryMs = 250;

// Runs the loop until `done` holds or the loop fails; callbacks only change state.
template <typename Done> bool iterateUntil(pa_mainloop* loop, Done done)
{
    while (!done())
        if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
            return false;
    return true;
}

void waitFor(pa_mainloop* loop, pa_operation* op)
{
    if (!op)
        return;
    iterateUntil(loop, [op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    pa_operation_unref(op);
}

} // namespace

std::unique_ptr<PulseOutput> PulseOutput::open(const std::string& device)
{
    std::unique_ptr<PulseOutput> out(new PulseOutput);
    out->m_device = device;
    out->m_loop = pa_mainloop_new();
    if (!out->m_loop || !out->connectContext())
        return nullptr;
    return out;
}

bool PulseOutput::connectContext()
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kPulseClientName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, kPulseIconName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kPulseIconName);
    m_context = pa_context_new_with_proplist(pa_mainloop_get_api(m_loop), kPulseClientName, props);
    pa_proplist_free(props);
    if (!m_context)
        return false;
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    pa_context* context = m_context;
    const bool settled = iterateUntil(m_loop, [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    return settled && pa_context_get_state(context) == PA_CONTEXT_READY;
}

void PulseOutput::releaseContext()
{
    if (m_stream) {
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

bool PulseOutput::recover()
{
    if (!lost())
        return true;
    // A server that is not up again yet refuses at once; asked a few times a
    // second, it is heard again soon after it is back.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextRecovery)
        return false;
    m_nextRecovery = now + std::chrono::milliseconds(RecoverEveryMs);
    m_held.clear();
    releaseContext();
    if (!connectContext())
        return false;
    const bool corked = m_corked;
    if (!start(m_rate, m_frameBytes / 2)) {
        m_playing = true; // still lost: tried again later
        return false;
    }
    if (corked)
        pause();
    return true;
}

PulseOutput::~PulseOutput()
{
    releaseContext();
    if (m_loop)
        pa_mainloop_free(m_loop);
}

bool PulseOutput::streamGood() const
{
    return m_stream && m_context && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
}

bool PulseOutput::start(long rate, int channels)
{
    stop();
    if (!m_context)
        return false;
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = rate > 0 ? uint32_t(rate) : 0;
    spec.channels = channels > 0 && channels <= int(PA_CHANNELS_MAX) ? uint8_t(channels) : 0;
    if (!pa_sample_spec_valid(&spec))
        return false;

    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, kPulseMediaRole);
    pa_proplist_sets(props, PA_PROP_MEDIA_ICON_NAME, kPulseIconName);
    m_stream = pa_stream_new_with_proplist(m_context, kPulseStreamName, &spec, nullptr, props);
    pa_proplist_free(props);
    if (!m_stream)
        return false;

    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(TargetLatencyUs, &spec));
    attr.prebuf = uint32_t(pa_usec_to_bytes(StartAfterUs, &spec));
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(m_stream, m_device.empty() ? nullptr : m_device.c_str(), &attr,
                                   flags, nullptr, nullptr) < 0) {
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return false;
    }
    pa_stream* stream = m_stream;
    iterateUntil(m_loop, [stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return false;
    }
    m_rate = rate;
    m_frameBytes = 2 * channels;
    m_corked = false;
    m_playing = true;
    return true;
}

size_t PulseOutput::play(const void* data, size_t bytes)
{
    if (lost()) {
        // Nobody hears it, but a stream still goes at the pace it is heard at, so
        // that it is where it would be when the server is back.
        const double seconds = double(bytes) / double(m_frameBytes) / double(std::max(1L, m_rate));
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 0.1)));
        return 0;
    }
    if (!m_stream)
        return 0;
    if (m_corked)
        return 0; // a corked stream takes nothing; the engine never plays while paused
    const auto* at = static_cast<const uint8_t*>(data);
    m_held.insert(m_held.end(), at, at + bytes);
    // A request of the server is filled by one write, once enough has been decoded
    // for it: the engine's blocks are smaller than a request, and every write is a
    // packet to the server. A request that came while the engine decoded is read
    // when the loop runs next, which it does at once when there is no room.
    bool wrote = false;
    while (streamGood()) {
        const size_t room = pa_stream_writable_size(m_stream);
        if (room == size_t(-1))
            break;
        if (room > 0 && m_held.size() >= room) {
            if (!writeHeld(room))
                break;
            wrote = true;
            continue;
        }
        if (room > 0 || m_held.empty()) {
            // Sends what was just written; the engine brings the rest of a request.
            if (wrote && pa_mainloop_iterate(m_loop, 0, nullptr) < 0)
                break;
            return bytes;
        }
        if (pa_mainloop_iterate(m_loop, 1, nullptr) < 0)
            break;
    }
    m_held.clear();
    return 0;
}

bool PulseOutput::writeHeld(size_t bytes)
{
    bytes = std::min(bytes, m_held.size());
    if (bytes == 0)
        return true;
    if (pa_stream_write(m_stream, m_held.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return false;
    m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(bytes));
    return true;
}

void PulseOutput::sendHeld()
{
    if (!m_stream || m_corked)
        return;
    // A stream that keeps the engine waiting calls this often: the server's news
    // (timing, requests) is taken meanwhile, so what is queued stays known.
    if (m_held.empty()) {
        pa_mainloop_iterate(m_loop, 0, nullptr);
        return;
    }
    while (!m_held.empty() && streamGood()) {
        const size_t room = pa_stream_writable_size(m_stream);
        if (room == size_t(-1))
            break;
        if (room > 0 && !writeHeld(room))
            break;
        if (pa_mainloop_iterate(m_loop, room == 0 ? 1 : 0, nullptr) < 0)
            break;
    }
    m_held.clear();
}

void PulseOutput::pause()
{
    if (!m_stream || m_corked)
        return;
    waitFor(m_loop, pa_stream_cork(m_stream, 1, nullptr, nullptr));
    m_corked = true;
}

void PulseOutput::resume()
{
    if (!m_stream || !m_corked)
        return;
    waitFor(m_loop, pa_stream_cork(m_stream, 0, nullptr, nullptr));
    m_corked = false;
}

void PulseOutput::drop()
{
    if (!m_stream)
        return;
    m_held.clear();
    waitFor(m_loop, pa_stream_flush(m_stream, nullptr, nullptr));
}

void PulseOutput::drain()
{
    if (!m_stream)
        return;
    if (m_corked) {
        drop(); // a corked stream would never drain; nobody is listening to it anyway
        return;
    }
    sendHeld();
    if (!streamGood())
        return;
    waitFor(m_loop, pa_stream_drain(m_stream, nullptr, nullptr));
}

void PulseOutput::stop()
{
    m_held.clear();
    m_playing = false;
    if (!m_stream)
        return;
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_corked = false;
    // Lets the server hear of it now rather than at the next start.
    pa_mainloop_iterate(m_loop, 0, nullptr);
}

double PulseOutput::buffered() const
{
    if (!m_stream)
        return 0.0;
    const double held = double(m_held.size()) / double(m_frameBytes) / double(m_rate);
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(m_stream, &latency, &negative) < 0 || negative)
        return held;
    return double(latency) / 1e6 + held;
}

} // namespace velkari
