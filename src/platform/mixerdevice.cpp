/*
 * Drives the sound server through libpulse's threaded main loop and presents its default sink as
 * one mixer device with one line and one volume control. The first call that needs the server
 * creates a Connection, which subscribes to events, looks up the default sink and caches its
 * index, names, channel map and volume. Handles read that cache and write through it under the
 * main loop's lock, while changes travel back as calls queued to the listeners' Qt threads. The
 * device and its handles share the Connection, so it lives until the last of them is gone.
 */
#include "platform/mixerdevice.h"

#include <QObject>
#include <algorithm>
#include <list>
#include <pulse/pulseaudio.h>

namespace velkari {

// Control values and sink volumes are exchanged without scaling, which is right only while both
// maxima are equal.
static_assert(kMixerVolumeMaximum == PA_VOLUME_NORM);

namespace {

constexpr uint32_t kVolumeControlId = 1;

// Positions without a side, such as front centre or LFE, are neither left nor right. read() skips
// them when the sink has a sided channel, and write() gives them the louder of the two values.
bool isLeft(pa_channel_position_t p)
{
    return p == PA_CHANNEL_POSITION_FRONT_LEFT || p == PA_CHANNEL_POSITION_REAR_LEFT ||
           p == PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER || p == PA_CHANNEL_POSITION_SIDE_LEFT ||
           p == PA_CHANNEL_POSITION_TOP_FRONT_LEFT || p == PA_CHANNEL_POSITION_TOP_REAR_LEFT;
}

bool isRight(pa_channel_position_t p)
{
    return p == PA_CHANNEL_POSITION_FRONT_RIGHT || p == PA_CHANNEL_POSITION_REAR_RIGHT ||
           p == PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER || p == PA_CHANNEL_POSITION_SIDE_RIGHT ||
           p == PA_CHANNEL_POSITION_TOP_FRONT_RIGHT || p == PA_CHANNEL_POSITION_TOP_REAR_RIGHT;
}

// The server allows amplification above its normal volume, which the control's range cannot
// express: 0x18000 is returned as 0x10000.
uint32_t fromPulse(pa_volume_t v)
{
    return std::min<pa_volume_t>(v, PA_VOLUME_NORM);
}

} // namespace

// The connection to the server and what it last said about the default sink. The
// mainloop thread runs every callback with the mainloop lock held; the
// user-interface thread takes the same lock to read or change anything here.
class PulseMixerDevice::Connection
{
public:
    // The context object decides on which thread the callback runs, and it is also the key by
    // which removeListener() finds the entry.
    struct Listener
    {
        QObject* context;
        ChangeCallback callback;
    };

    // The loop's thread is stopped first, and without holding the lock, because stopping waits for
    // that thread to end. After that no callback can run, so the context can be dropped without
    // locking; it goes before the loop whose API it uses.
    ~Connection()
    {
        if (m_loop != nullptr)
            pa_threaded_mainloop_stop(m_loop);
        dropContext();
        if (m_loop != nullptr)
            pa_threaded_mainloop_free(m_loop); // frees the retry timer too
    }

    // False when there is no main loop at all. Otherwise waits at most
    // `timeoutMs` for the server's first answer; without one the connection keeps
    // trying every `retryMs` and tells the devices listener when a sink appears.
    bool start(int timeoutMs, int retryMs)
    {
        m_retryMs = retryMs;
        m_loop = pa_threaded_mainloop_new();
        if (m_loop == nullptr)
            return false;
        // Clearing m_loop after a failed start keeps the destructor from stopping and freeing it
        // again.
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            return false;
        }
        // The loop's thread is already running here, so the context has to be set up under the
        // lock. waitFor() gives the lock up while it sleeps, which lets the callbacks deliver the
        // answer.
        Lock lock(m_loop);
        m_answered = false;
        connectContext();
        // A found sink and a failure both set m_answered, so a refused connection ends the wait
        // before the timeout. A true result therefore does not promise a sink; hasSink() tells.
        waitFor([this] { return m_answered; }, timeoutMs);
        return true;
    }

    bool hasSink()
    {
        Lock lock(m_loop);
        return m_hasSink;
    }

    std::optional<MixerLineInfo> speakers()
    {
        Lock lock(m_loop);
        if (!m_hasSink)
            return std::nullopt;
        MixerLineInfo line;
        line.lineId = 0;
        line.componentType = kMixerLineSpeakers;
        line.name = m_description.empty() ? m_sinkName : m_description;
        line.shortName = m_sinkName.substr(0, 15);
        // A sink with more channels, such as 5.1, is still shown as a left and right pair; read()
        // and write() do the folding.
        line.channels = m_volume.channels >= 2 ? 2 : 1;
        line.controls = 1;
        return line;
    }

    // Gives one value for a mono sink and otherwise two, left then right. Each side is its loudest
    // channel: front left 0x8000 with rear left 0x6000 reads as 0x8000.
    bool read(std::vector<uint32_t>& values)
    {
        Lock lock(m_loop);
        if (!m_hasSink || m_volume.channels == 0)
            return false;
        if (m_volume.channels == 1) {
            values.assign(1, fromPulse(m_volume.values[0]));
            return true;
        }
        pa_volume_t left = 0;
        pa_volume_t right = 0;
        bool sided = false;
        for (unsigned i = 0; i < m_volume.channels; ++i) {
            if (isLeft(m_map.map[i])) {
                left = std::max(left, m_volume.values[i]);
                sided = true;
            } else if (isRight(m_map.map[i])) {
                right = std::max(right, m_volume.values[i]);
                sided = true;
            }
        }
        // With no left or right position in the map, the first two channels stand for the pair.
        // Both exist, since the mono case has returned above.
        if (!sided) {
            left = m_volume.values[0];
            right = m_volume.values[1];
        }
        values = {fromPulse(left), fromPulse(right)};
        return true;
    }

    bool write(const std::vector<uint32_t>& values)
    {
        Lock lock(m_loop);
        // The order of these tests matters: m_context can be null, but only while there is no
        // sink. A context that has failed stays in place until the next try, hence the check of
        // its state.
        if (!m_hasSink || values.empty() || pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return false;
        const pa_volume_t first = std::min<pa_volume_t>(values[0], PA_VOLUME_NORM);
        const pa_volume_t second =
            values.size() > 1 ? std::min<pa_volume_t>(values[1], PA_VOLUME_NORM) : first;
        // Has to choose the same way as read(), by position when the map has a sided channel and
        // otherwise by index, or a value written would come back on the other side.
        bool sided = false;
        for (unsigned i = 0; i < m_volume.channels; ++i)
            sided = sided || isLeft(m_map.map[i]) || isRight(m_map.map[i]);
        // Starting from the cached volume keeps the sink's channel count. On a 5.1 sink the values
        // {0x8000, 0x4000} set the left channels to 0x8000, the right ones to 0x4000, and centre
        // and LFE to 0x8000; a mono sink takes the first value alone.
        pa_cvolume next = m_volume;
        for (unsigned i = 0; i < next.channels; ++i) {
            if (next.channels == 1)
                next.values[i] = first;
            else if (sided ? isLeft(m_map.map[i]) : i == 0)
                next.values[i] = first;
            else if (sided ? isRight(m_map.map[i]) : i == 1)
                next.values[i] = second;
            else
                next.values[i] = std::max(first, second);
        }
        pa_operation* op =
            pa_context_set_sink_volume_by_index(m_context, m_sinkIndex, &next, nullptr, nullptr);
        if (op == nullptr)
            return false;
        // Releasing the reference does not cancel the request; it is still sent and nobody waits
        // for its result.
        pa_operation_unref(op);
        // Every open handle hears of the change at once (the other fader on the same
        // control must not keep old values); the server's echo of it then matches
        // and is not reported a second time.
        m_volume = next;
        notify();
        return true;
    }

    void setDevicesListener(QObject* context, DevicesCallback callback)
    {
        Lock lock(m_loop);
        m_devices = {context, std::move(callback)};
    }

    void addListener(QObject* context, ChangeCallback callback)
    {
        Lock lock(m_loop);
        m_listeners.push_back({context, std::move(callback)});
    }

    // After this returns no further notification is posted to `context`.
    void removeListener(QObject* context)
    {
        Lock lock(m_loop);
        m_listeners.remove_if([&](const Listener& l) { return l.context == context; });
    }

private:
    // Only for calls from outside the loop's thread. Callbacks already run with the lock held and
    // libpulse forbids taking it there, which is why the private methods below do not lock.
    struct Lock
    {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };
    struct DevicesListener
    {
        QObject* context = nullptr;
        DevicesCallback callback;
    };

    // With the lock held (or on the loop's thread): a fresh context on its way to
    // the server; a failure brings the next try.
    void connectContext()
    {
        dropContext();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Velkari");
        if (m_context == nullptr) {
            scheduleRetry();
            return;
        }
        // Both callbacks are set before connecting so that no state change is missed. A negative
        // result below is an immediate failure; a later one arrives through onState().
        pa_context_set_state_callback(m_context, &Connection::onState, this);
        pa_context_set_subscribe_callback(m_context, &Connection::onEvent, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            serverGone();
    }

    void dropContext()
    {
        if (m_context == nullptr)
            return;
        // The callbacks are removed first because disconnecting changes the state to terminated,
        // which onState() would take for a lost server and answer with another retry.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    // The context failed or could not connect: no sink until a later try finds
    // the server again.
    void serverGone()
    {
        lostSink();
        scheduleRetry();
    }

    // One timer serves all retries: it is created at the first failure and re-armed afterwards, so
    // two failures reported for the same attempt still lead to a single new try.
    void scheduleRetry()
    {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        timeval tv;
        pa_timeval_add(pa_gettimeofday(&tv), static_cast<pa_usec_t>(m_retryMs) * PA_USEC_PER_MSEC);
        if (m_retry == nullptr) {
            m_retry = api->time_new(
                api, &tv,
                [](pa_mainloop_api* a, pa_time_event* e, const timeval*, void* data) {
                    a->time_restart(e, nullptr); // disarmed until the next failure
                    static_cast<Connection*>(data)->connectContext();
                },
                this);
        } else {
            api->time_restart(m_retry, &tv);
        }
    }

    // Waits with the lock held until pred holds or the time is up.
    template <class Pred> bool waitFor(Pred pred, int timeoutMs)
    {
        bool timedOut = false;
        // Lives on this stack frame, so the timer that points to it has to be freed before the
        // function returns.
        struct Wake
        {
            Connection* self;
            bool* timedOut;
        } wake{this, &timedOut};
        timeval tv;
        pa_timeval_add(pa_gettimeofday(&tv), static_cast<pa_usec_t>(timeoutMs) * PA_USEC_PER_MSEC);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        pa_time_event* timer = api->time_new(
            api, &tv,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
                auto* w = static_cast<Wake*>(data);
                *w->timedOut = true;
                pa_threaded_mainloop_signal(w->self->m_loop, 0);
            },
            &wake);
        // Waiting releases the lock and takes it again on waking. Signals also come for other
        // reasons, such as each state change, so the condition is tested again every time.
        while (!pred() && !timedOut)
            pa_threaded_mainloop_wait(m_loop);
        api->time_free(timer);
        return pred();
    }

    // Starts the lookup that fills the cache: the server info names the default sink, onServer()
    // asks for that sink, and onSink() stores it.
    void askServer()
    {
        pa_operation* op = pa_context_get_server_info(m_context, &Connection::onServer, this);
        if (op != nullptr)
            pa_operation_unref(op);
    }

    static void onState(pa_context* c, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        const pa_context_state_t s = pa_context_get_state(c);
        if (s == PA_CONTEXT_READY) {
            // Subscribing comes before the first query, so a change made while the answer is on
            // its way still brings an event.
            pa_operation* op =
                pa_context_subscribe(c,
                                     static_cast<pa_subscription_mask_t>(
                                         PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                                     nullptr, nullptr);
            if (op != nullptr)
                pa_operation_unref(op);
            self->askServer();
        } else if (!PA_CONTEXT_IS_GOOD(s)) {
            self->serverGone();
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        // The event type packs two things into one number: what it concerns (server or sink) and
        // what happened (new, change or remove).
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            // A server event can mean another default sink, so the whole lookup is repeated.
            self->askServer();
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK && index == self->m_sinkIndex) {
            // When the current sink is removed, the server is asked which sink is the default now;
            // other events only refresh this sink's data. Events of other sinks are ignored.
            if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE)
                self->askServer();
            else if (pa_operation* op = pa_context_get_sink_info_by_index(
                         self->m_context, index, &Connection::onSink, self))
                pa_operation_unref(op);
        }
    }

    static void onServer(pa_context* c, const pa_server_info* info, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (info == nullptr || info->default_sink_name == nullptr) {
            self->lostSink();
            return;
        }
        pa_operation* op =
            pa_context_get_sink_info_by_name(c, info->default_sink_name, &Connection::onSink, self);
        if (op != nullptr)
            pa_operation_unref(op);
        else
            self->lostSink();
    }

    // For a sink that is found, libpulse calls this twice: first with the info, then with a
    // positive eol and no info. A negative eol means the query failed, for example because the
    // sink vanished in between.
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (eol < 0) {
            self->lostSink();
            return;
        }
        if (info == nullptr) {
            // Reaching the end of the list also counts as an answer, so start() does not go on
            // waiting.
            if (!self->m_answered) {
                self->m_answered = true;
                pa_threaded_mainloop_signal(self->m_loop, 0);
            }
            return;
        }
        // Also true when the same sink returns after lostSink(). A volume change on the current
        // sink runs only notify(); a different sink runs both notifications, even at an equal
        // volume.
        const bool otherLine = !self->m_hasSink || self->m_sinkIndex != info->index;
        const bool changed = otherLine || !pa_cvolume_equal(&self->m_volume, &info->volume);
        self->m_hasSink = true;
        self->m_sinkIndex = info->index;
        self->m_sinkName = info->name != nullptr ? info->name : "";
        self->m_description = info->description != nullptr ? info->description : "";
        self->m_volume = info->volume;
        self->m_map = info->channel_map;
        if (!self->m_answered) {
            self->m_answered = true;
            pa_threaded_mainloop_signal(self->m_loop, 0);
        }
        if (otherLine)
            self->notifyDevices();
        if (changed)
            self->notify();
    }

    // Called for each failure, including every unsuccessful retry, but the devices listener hears
    // only of the step from a sink to none. The invalid index keeps later events of the old sink
    // from matching in onEvent().
    void lostSink()
    {
        const bool had = m_hasSink;
        m_hasSink = false;
        m_sinkIndex = PA_INVALID_INDEX;
        if (!m_answered) {
            m_answered = true;
            pa_threaded_mainloop_signal(m_loop, 0);
        }
        if (had)
            notifyDevices();
    }

    // The callback is copied into the queued call, so it stays valid if the listener is replaced
    // before the call runs.
    void notifyDevices()
    {
        if (m_devices.context == nullptr || !m_devices.callback)
            return;
        DevicesCallback callback = m_devices.callback;
        QMetaObject::invokeMethod(
            m_devices.context, [callback] { callback(); }, Qt::QueuedConnection);
    }

    // Runs with the lock held, often on the loop's thread. Queuing the calls lets a callback use
    // read() or write(), which take the lock themselves; Qt discards calls still queued when their
    // context is destroyed.
    void notify()
    {
        for (const Listener& l : m_listeners) {
            ChangeCallback callback = l.callback;
            QMetaObject::invokeMethod(
                l.context, [callback] { callback(kVolumeControlId); }, Qt::QueuedConnection);
        }
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr;
    int m_retryMs = 1000;
    DevicesListener m_devices;
    // Set once by the first result, good or bad, and not cleared by later retries; only start()
    // waits for it.
    bool m_answered = false;
    bool m_hasSink = false;
    uint32_t m_sinkIndex = PA_INVALID_INDEX;
    std::string m_sinkName;
    std::string m_description;
    // The last volume reported by the server or sent by write(); its channels correspond by index
    // to those of m_map.
    pa_cvolume m_volume{};
    pa_channel_map m_map{};
    std::list<Listener> m_listeners;
};

namespace {

class PulseMixerHandle final : public MixerHandle
{
public:
    PulseMixerHandle(std::shared_ptr<PulseMixerDevice::Connection> connection,
                     MixerDevice::ChangeCallback onChange)
        : m_connection(std::move(connection)), m_context(std::make_unique<QObject>())
    {
        if (onChange)
            m_connection->addListener(m_context.get(), std::move(onChange));
    }
    // The listener goes before the context object is destroyed, so the loop's thread cannot post
    // to a dead object.
    ~PulseMixerHandle() override { m_connection->removeListener(m_context.get()); }

    // Follows the server while the handle is open: it drops to 0 when the sink is lost and returns
    // to 1 when one is found.
    int destinationCount() const override { return m_connection->hasSink() ? 1 : 0; }
    std::optional<MixerLineInfo> destination(int index) const override
    {
        if (index != 0)
            return std::nullopt;
        return m_connection->speakers();
    }
    std::optional<MixerLineInfo> source(int, int) const override { return std::nullopt; }
    std::optional<MixerControlInfo> control(uint32_t lineId, uint32_t type) const override
    {
        if (lineId != 0 || type != kMixerControlVolume || !m_connection->hasSink())
            return std::nullopt;
        MixerControlInfo c;
        c.controlId = kVolumeControlId;
        c.type = kMixerControlVolume;
        c.name = "Master Volume";
        c.shortName = "Volume";
        c.minimum = 0;
        c.maximum = kMixerVolumeMaximum;
        c.steps = static_cast<int>(kMixerVolumeMaximum);
        return c;
    }
    bool getValues(uint32_t controlId, std::vector<uint32_t>& values) override
    {
        return controlId == kVolumeControlId && m_connection->read(values);
    }
    bool setValues(uint32_t controlId, const std::vector<uint32_t>& values) override
    {
        return controlId == kVolumeControlId && m_connection->write(values);
    }

private:
    std::shared_ptr<PulseMixerDevice::Connection> m_connection;
    std::unique_ptr<QObject> m_context; // notifications are queued to its thread
};

} // namespace

PulseMixerDevice::PulseMixerDevice(int connectTimeoutMs, int retryMs)
    : m_timeoutMs(connectTimeoutMs), m_retryMs(retryMs),
      m_devicesContext(std::make_unique<QObject>())
{
}

// Open handles may keep the connection alive after the device, so the listener is cleared before
// m_devicesContext is destroyed.
PulseMixerDevice::~PulseMixerDevice()
{
    if (m_connection)
        m_connection->setDevicesListener(nullptr, {});
}

bool PulseMixerDevice::connect()
{
    // Only one start is attempted. It fails only when the main loop cannot be created or started;
    // a missing server still leaves a connection that retries by itself.
    if (!m_tried) {
        m_tried = true;
        auto connection = std::make_shared<Connection>();
        if (connection->start(m_timeoutMs, m_retryMs))
            m_connection = std::move(connection);
    }
    return m_connection != nullptr;
}

void PulseMixerDevice::setDevicesChanged(DevicesCallback onChange)
{
    if (!connect())
        return;
    if (onChange)
        m_connection->setDevicesListener(m_devicesContext.get(), std::move(onChange));
    else
        m_connection->setDevicesListener(nullptr, {});
}

int PulseMixerDevice::deviceCount()
{
    return connect() && m_connection->hasSink() ? 1 : 0;
}

std::unique_ptr<MixerHandle> PulseMixerDevice::open(int device, ChangeCallback onChange)
{
    if (device != 0 || !connect() || !m_connection->hasSink())
        return nullptr;
    return std::make_unique<PulseMixerHandle>(m_connection, std::move(onChange));
}

} // namespace velkari
