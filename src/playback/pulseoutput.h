#pragma once
// Playing to a PulseAudio server (PipeWire serves the same protocol) through libpulse
// itself rather than libout123: its pulse module names every stream "via out123" and
// sets no properties, so the desktop's volume mixer could not tell the player apart.
// Here the client and its stream are "Velkari", with the music role and the player's
// icon, and pause corks the stream instead of letting it run dry.
//
// Threading: used only on the engine thread, like every AudioOutput, which also runs
// libpulse's loop whenever it waits for the server: no thread of libpulse's own has
// to be woken for each request and each write.

#include "playback/audiooutput.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_mainloop;

namespace velkari {

// What the desktop sees of our stream.
inline constexpr const char* kPulseClientName = "Velkari";
inline constexpr const char* kPulseStreamName = "Velkari";
inline constexpr const char* kPulseMediaRole = "music";
inline constexpr const char* kPulseIconName = "org.velkari.Player"; // the installed icon

class PulseOutput final : public AudioOutput
{
public:
    // Connects to the default server (or $PULSE_SERVER); `device` is a sink name, or ""
    // for the server's default sink. Null when no server answers within a few seconds.
    static std::unique_ptr<PulseOutput> open(const std::string& device);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    bool start(long rate, int channels) override;
    size_t play(const void* data, size_t bytes) override;
    void pause() override;
    void resume() override;
    void drop() override;
    void drain() override;
    void stop() override;
    double buffered() const override;
    void sendHeld() override;
    bool lost() const override { return m_playing && !streamGood(); }
    bool recover() override;

private:
    PulseOutput() = default;
    bool streamGood() const;
    // A context with the program's name, connected and ready; false when no server
    // answers.
    bool connectContext();
    void releaseContext();
    bool writeHeld(size_t bytes);

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::string m_device;
    long m_rate = 0;
    int m_frameBytes = 4;
    bool m_corked = false;
    // A stream was started and not stopped since.
    bool m_playing = false;
    std::chrono::steady_clock::time_point m_nextRecovery{};
    // Decoded but not yet written: less than the server's open request.
    std::vector<uint8_t> m_held;
};

} // namespace velkari
