#pragma once
// The audio engine behind the decoder contract: libmpg123 decodes (files, and network
// streams fed from NetworkInput), the output filter chain sees every block, and an
// AudioOutput (libout123 or the null output) plays it.
//
// Threading: send() may be called from one thread (the user-interface thread); it
// queues the message and returns at once. Everything else happens on the engine's
// own thread, which posts notifications through the EngineSink. Destroying the
// engine stops that thread (and any network transfer) and joins it.

#include "playback/decoder.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace velkari {

// One notification on its way to the user-interface thread. For InputName and
// EqualizerState the payload's pointer is filled in by the receiver, pointing at
// `text` or `table` in its own copy.
struct EngineNotification
{
    DecoderMessage message;
    std::string text;
    bool hasTable = false;
    EqualizerTable table{};
};

// Where the engine reports. Called on the engine thread; implementations hand the
// notification over to the user-interface thread and return at once.
class EngineSink
{
public:
    virtual ~EngineSink() = default;
    virtual void post(EngineNotification notification) = 0;
    // No sound device could be opened; the engine plays to the silent null output.
    // Called at most once per engine.
    virtual void noSoundDevice() = 0;
};

class AudioEngine final : public DecoderControl
{
public:
    // Null when libmpg123 cannot be set up.
    static std::unique_ptr<AudioEngine> create(const EngineOptions& options, EngineSink& sink);
    ~AudioEngine() override;

    void send(const ControlMessage& message) override;

private:
    struct Impl;
    explicit AudioEngine(std::unique_ptr<Impl> impl);
    void run();

    std::unique_ptr<Impl> m_impl;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ControlMessage> m_queue;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace velkari
