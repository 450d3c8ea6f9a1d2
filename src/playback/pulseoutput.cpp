/*
 * Plays signed 16-bit little-endian samples through PulseAudio's threaded main loop. Library
 * callbacks run on the loop's own thread and do no more than signal; the calling thread takes the
 * loop lock, makes its request and sleeps until the state it waits for is reached. The server
 * connection made when the object is opened lasts as long as the object, while each start replaces
 * the stream. Samples go from the caller straight into the server's queue, and a full queue holds
 * the caller back.
 */
#include "playback/pulseoutput.h"

#include <algorithm>
#include <pulse/pulseaudio.h>

namespace velkari {

namespace {

// About a fifth of a second queued at the server: pause and stop answer at once,
// and the engine's elapsed time (position minus what is still queued) stays close.
constexpr pa_usec_t TargetLatencyUs = 200 * 1000;

// The signal says nothing about what happened, so each waiter sits in a loop and checks its own
// condition again. The 0 means the signalling thread does not wait for the waiter to respond.
void signalLoop(void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// Runs with the mainloop locked.
void waitFor(pa_threaded_mainloop* loop, pa_operation* op)
{
    // A null operation means the request was not issued, so no callback would ever end the wait.
    if (!op)
        return;
    // The wait gives up the lock while it sleeps, which lets the loop thread run the callback. A
    // cancelled operation is no longer running and ends the loop too.
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(op);
}

// Ties the lock to a scope, so the early returns below release it as well.
class Locked
{
public:
    explicit Locked(pa_threaded_mainloop* loop) : m_loop(loop)
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

} // namespace

std::unique_ptr<PulseOutput> PulseOutput::open(const std::string& device)
{
    std::unique_ptr<PulseOutput> out(new PulseOutput);
    out->m_device = device;
    out->m_loop = pa_threaded_mainloop_new();
    if (!out->m_loop)
        return nullptr;

    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kPulseClientName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, kPulseIconName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kPulseIconName);
    out->m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(out->m_loop),
                                                  kPulseClientName, props);
    pa_proplist_free(props);
    if (!out->m_context)
        return nullptr;

    // Installed before connecting, so the waiting loop below is woken by every state change.
    pa_context_set_state_callback(
        out->m_context, [](pa_context*, void* loop) { signalLoop(loop); }, out->m_loop);
    // With this flag the library does not start a server of its own when none is running.
    if (pa_context_connect(out->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return nullptr;
    // Until this starts the loop thread no callback can run, which is why the setup above takes no
    // lock.
    if (pa_threaded_mainloop_start(out->m_loop) < 0)
        return nullptr;

    Locked lock(out->m_loop);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(out->m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return nullptr; // ~Locked runs before ~PulseOutput stops the loop
        pa_threaded_mainloop_wait(out->m_loop);
    }
    return out;
}

// Stopping joins the loop thread, so the lock must not be held here. The stream goes before its
// context, and the loop last because both are built on it. The null checks cover an object that
// open() gave up on halfway.
PulseOutput::~PulseOutput()
{
    if (!m_loop)
        return;
    // A stopped loop runs no callbacks, so the rest needs no lock.
    pa_threaded_mainloop_stop(m_loop);
    if (m_stream) {
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_free(m_loop);
}

// Call with the loop locked, since the loop thread changes both states.
bool PulseOutput::streamGood() const
{
    return m_stream && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
}

bool PulseOutput::start(long rate, int channels)
{
    // The old stream goes even if the new format is refused, so a false return leaves no stream
    // behind.
    stop();
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    // Values out of range become 0, which the validity check rejects. Without the test, 257
    // channels would be narrowed to 1 and accepted.
    spec.rate = rate > 0 ? uint32_t(rate) : 0;
    spec.channels = channels > 0 && channels <= int(PA_CHANNELS_MAX) ? uint8_t(channels) : 0;
    if (!pa_sample_spec_valid(&spec))
        return false;

    Locked lock(m_loop);
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, kPulseMediaRole);
    pa_proplist_sets(props, PA_PROP_MEDIA_ICON_NAME, kPulseIconName);
    m_stream = pa_stream_new_with_proplist(m_context, kPulseStreamName, &spec, nullptr, props);
    pa_proplist_free(props);
    if (!m_stream)
        return false;
    pa_stream_set_state_callback(
        m_stream, [](pa_stream*, void* loop) { signalLoop(loop); }, m_loop);
    pa_stream_set_write_callback(
        m_stream, [](pa_stream*, size_t, void* loop) { signalLoop(loop); }, m_loop);

    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // At 44100 Hz in stereo, 200 ms are 8820 frames of 4 bytes, or 35280 bytes. The fields set to
    // -1 are left to the server.
    attr.tlength = uint32_t(pa_usec_to_bytes(TargetLatencyUs, &spec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    // The latency flag makes the target cover the whole path, not just this stream's queue. The
    // timing flags keep the position up to date, so buffered() can answer without asking the
    // server.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(m_stream, m_device.empty() ? nullptr : m_device.c_str(), &attr,
                                   flags, nullptr, nullptr) < 0) {
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            pa_stream_unref(m_stream);
            m_stream = nullptr;
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    m_rate = rate;
    m_frameBytes = 2 * channels;
    m_corked = false;
    return true;
}

size_t PulseOutput::play(const void* data, size_t bytes)
{
    if (!m_stream)
        return 0;
    Locked lock(m_loop);
    if (m_corked)
        return 0; // a corked stream takes nothing; the engine never plays while paused
    const auto* at = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // Blocks until everything is queued or the stream or connection fails; the state is checked
    // again after each wake-up, and a failure returns the bytes queued so far.
    while (done < bytes && streamGood()) {
        const size_t room = pa_stream_writable_size(m_stream);
        if (room == size_t(-1))
            break;
        if (room == 0) {
            pa_threaded_mainloop_wait(m_loop);
            continue;
        }
        const size_t n = std::min(room, bytes - done);
        // With no free callback given, the library copies the samples, so the caller may reuse its
        // buffer after the return.
        if (pa_stream_write(m_stream, at + done, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        done += n;
    }
    return done;
}

void PulseOutput::pause()
{
    if (!m_stream || m_corked)
        return;
    Locked lock(m_loop);
    // Waits until the server has answered the request, not just until it is sent.
    waitFor(m_loop,
            pa_stream_cork(
                m_stream, 1, [](pa_stream*, int, void* loop) { signalLoop(loop); }, m_loop));
    m_corked = true;
}

void PulseOutput::resume()
{
    if (!m_stream || !m_corked)
        return;
    Locked lock(m_loop);
    waitFor(m_loop,
            pa_stream_cork(
                m_stream, 0, [](pa_stream*, int, void* loop) { signalLoop(loop); }, m_loop));
    m_corked = false;
}

void PulseOutput::drop()
{
    if (!m_stream)
        return;
    Locked lock(m_loop);
    // Throws away what is queued but keeps the stream connected, so playing can go on without a
    // new start().
    waitFor(m_loop, pa_stream_flush(
                        m_stream, [](pa_stream*, int, void* loop) { signalLoop(loop); }, m_loop));
}

void PulseOutput::drain()
{
    if (!m_stream)
        return;
    if (m_corked) {
        drop(); // a corked stream would never drain; nobody is listening to it anyway
        return;
    }
    Locked lock(m_loop);
    if (!streamGood())
        return;
    waitFor(m_loop, pa_stream_drain(
                        m_stream, [](pa_stream*, int, void* loop) { signalLoop(loop); }, m_loop));
}

void PulseOutput::stop()
{
    if (!m_stream)
        return;
    Locked lock(m_loop);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    // The next stream starts uncorked, so a pause must not carry over to it.
    m_corked = false;
}

double PulseOutput::buffered() const
{
    if (!m_stream)
        return 0.0;
    Locked lock(m_loop);
    pa_usec_t latency = 0;
    int negative = 0;
    // The query fails until the first timing data has arrived, and 0 is reported until then. A
    // latency of 150000 microseconds gives 0.15 seconds.
    if (pa_stream_get_latency(m_stream, &latency, &negative) < 0 || negative)
        return 0.0;
    return double(latency) / 1e6;
}

} // namespace velkari
