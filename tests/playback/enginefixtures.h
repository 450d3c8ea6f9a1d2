#pragma once
// Shared pieces of the audio engine tests: MP3 fixtures made with sox and lame in a
// private directory, a WAV reader for what the wav output wrote, a tone meter, and
// a recording listener of the player's notifications.

#include "playback/decoder.h"
#include "support/tempdir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velkari::test {

// Makes `mp3` from a sine of `hz` lasting `seconds` with lame at `kbps` (mono when
// `channels` is 1; `sampleRate` as lame is told to resample). False when sox or
// lame failed.
bool makeToneMp3(const std::string& mp3, double seconds, int hz, int kbps, int channels,
                 int sampleRate = 44100);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

struct WavData
{
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved
    double seconds() const
    {
        return rate && channels ? double(samples.size()) / channels / rate : 0.0;
    }
};
// False when the file is not a 16-bit PCM WAV file.
bool readWav(const std::string& path, WavData& out);

// Mean power of channel `channel` at `hz` (Goertzel), normalised to full scale.
double tonePower(const WavData& wav, int channel, double hz);

// Records the notifications the program acts on, as short texts:
// "failed 7 -3", "state 1", "name NAME", "elapsed M:S", "duration N", "info KBPS MODE",
// "eq off" / "eq B0 B1 ... B63".
class RecordingEvents final : public DecoderEvents
{
public:
    void onCommandFailed(int failedCode, int errorCode) override;
    void onPlayerState(int state) override;
    void onInputName(const std::string& name) override;
    void onStreamTitle(const std::string& title) override;
    void onStreamName(const std::string& name) override;
    void onElapsedTime(int minutes, int seconds) override;
    void onTrackDuration(uint32_t seconds) override;
    void onStreamInfo(int16_t bitRate, int channelMode) override;
    void onEqualizerState(const int8_t* table) override;

    bool has(const std::string& event) const;
    size_t count(const std::string& prefix) const;
    // Events that start with `prefix`, in order.
    std::vector<std::string> only(const std::string& prefix) const;

    std::vector<std::string> events;
};

} // namespace velkari::test
