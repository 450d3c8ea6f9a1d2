#pragma once
// Where the engine's samples go: the sound server, a libout123 module or the silent
// null output. Every output takes signed 16-bit interleaved samples.
// Threading: used only on the engine thread. play() blocks about as long as the
// device needs to take the block (real time for a sound device and the timed null
// output), or takes it at once and holds it until a whole request of the device can
// be filled; nothing else blocks except drain() and sendHeld().

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

struct out123_struct;

namespace velkari {

class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // Prepares playing at this format; false when the device refuses it.
    virtual bool start(long rate, int channels) = 0;
    // Plays a block; returns the bytes taken (fewer only when the device failed).
    virtual size_t play(const void* data, size_t bytes) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Throws away what is queued but not yet heard.
    virtual void drop() = 0;
    // Waits until everything queued has been heard.
    virtual void drain() = 0;
    // Ends playing this format (a wav file is completed here).
    virtual void stop() = 0;
    // Seconds queued but not yet heard.
    virtual double buffered() const = 0;
    // Plays at once what play() took but held back to fill a whole request of the
    // device; the engine calls it when its input keeps it waiting.
    virtual void sendHeld() {}
    // The device went away while it played (the sound server stopped): play()
    // takes nothing until recover() has brought it back.
    virtual bool lost() const { return false; }
    // Tries to reach the device again and to go on at the format it played;
    // false while it is still away. Returns at once when it was tried very lately.
    virtual bool recover() { return true; }
};

// Silent, and timed like a sound device unless told to run as fast as it can.
class NullOutput final : public AudioOutput
{
public:
    explicit NullOutput(bool realTime) : m_realTime(realTime) {}
    bool start(long rate, int channels) override;
    size_t play(const void* data, size_t bytes) override;
    void pause() override;
    void resume() override;
    void drop() override;
    void drain() override;
    void stop() override {}
    double buffered() const override;

private:
    using Clock = std::chrono::steady_clock;
    const bool m_realTime;
    long m_rate = 44100;
    int m_frameBytes = 4;
    // The moment the last queued sample will have been heard.
    Clock::time_point m_queuedUntil{};
    Clock::time_point m_pausedAt{};
    bool m_paused = false;
};

// A libout123 output module. `spec` is "" for the automatic choice (PulseAudio,
// which PipeWire also serves, then ALSA), "DRIVER" or "DRIVER:DEVICE".
class Out123Output final : public AudioOutput
{
public:
    // Null when the module cannot be loaded or its device cannot be opened.
    static std::unique_ptr<Out123Output> open(const std::string& spec);
    ~Out123Output() override;

    bool start(long rate, int channels) override;
    size_t play(const void* data, size_t bytes) override;
    void pause() override;
    void resume() override;
    void drop() override;
    void drain() override;
    void stop() override;
    double buffered() const override;

private:
    explicit Out123Output(out123_struct* handle) : m_handle(handle) {}
    out123_struct* m_handle;
    long m_rate = 0;
    int m_frameBytes = 4;
    bool m_started = false;
};

} // namespace velkari
