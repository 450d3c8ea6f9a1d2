/*
 * Creates tone files, reads WAV files back, measures a frequency in them and logs player
 * notifications as text. A WAV goes through readFile into readWav, which fills a WavData that
 * tonePower then examines. RecordingEvents is separate: its handlers append to one vector in order
 * of arrival, and its query methods search that vector.
 */
#include "enginefixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace velkari::test {

// Works in two steps: sox writes a 44100 Hz, 16-bit WAV next to the target, and lame encodes it,
// resampling if asked. lame takes the rate in kHz, so 44100 becomes 44.1. Both paths stand between
// single quotes in a shell command, so they may contain spaces but no single quote.
bool makeToneMp3(const std::string& mp3, double seconds, int hz, int kbps, int channels,
                 int sampleRate)
{
    const std::string wav = mp3 + ".src.wav";
    std::ostringstream sox;
    sox << "sox -q -n -r 44100 -c " << channels << " -b 16 '" << wav << "' synth " << seconds
        << " sine " << hz << " vol 0.5";
    std::ostringstream lame;
    lame << "lame --quiet -b " << kbps << (channels == 1 ? " -m m" : "") << " --resample "
         << sampleRate / 1000.0 << " '" << wav << "' '" << mp3 << "'";
    // lame runs only if sox succeeded. The intermediate WAV is removed below in either case.
    const bool ok = std::system(sox.str().c_str()) == 0 && std::system(lame.str().c_str()) == 0;
    std::remove(wav.c_str());
    return ok;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

namespace {
// Copies in the machine's own byte order, so it gives the file's little-endian value only on a
// little-endian host. The caller must make sure four bytes are there.
uint32_t le32(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t le16(const char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
} // namespace

// Walks the chunks until it meets the samples. When it returns false, out may already hold the
// rate and channels from a format chunk.
bool readWav(const std::string& path, WavData& out)
{
    const std::string b = readFile(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return false;
    size_t at = 12;
    bool fmt = false;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        size_t size = le32(b.data() + at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            // Accepts format tag 1, plain PCM, with 16 bits per sample; both are read only after
            // the check that 16 bytes are present.
            if (body + 16 > b.size() || le16(b.data() + body) != 1 ||
                le16(b.data() + body + 14) != 16)
                return false;
            out.channels = le16(b.data() + body + 2);
            out.rate = int(le32(b.data() + body + 4));
            fmt = true;
        } else if (id == "data") {
            if (!fmt)
                return false;
            // The stated size may exceed what the file holds, so it is cut to the bytes present.
            // body can't lie past the end, because the loop condition has checked the chunk
            // header. An odd last byte is dropped: 5 bytes give 2 samples.
            size = std::min(size, b.size() - body);
            out.samples.resize(size / 2);
            std::memcpy(out.samples.data(), b.data() + body, out.samples.size() * 2);
            return true;
        }
        // Chunks are padded to an even length: one with 5 bytes of data starting at 20 is followed
        // by the next at 26, not 25.
        at = body + size + (size & 1);
    }
    return false;
}

// Runs a two-term recurrence over one channel, so no full transform is needed. channel counts from
// 0 and must be below wav.channels. A steady sine of amplitude A gives about A * A / 4 at its own
// frequency, so 0.5 gives about 0.06.
double tonePower(const WavData& wav, int channel, double hz)
{
    if (wav.channels <= 0 || wav.rate <= 0)
        return 0.0;
    const size_t frames = wav.samples.size() / size_t(wav.channels);
    const double w = 2.0 * M_PI * hz / wav.rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double x = wav.samples[i * size_t(wav.channels) + size_t(channel)] / 32768.0;
        const double s = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return frames ? power / (double(frames) * double(frames)) : 0.0;
}

void RecordingEvents::onCommandFailed(int failedCode, int errorCode)
{
    events.push_back("failed " + std::to_string(failedCode) + " " + std::to_string(errorCode));
}

void RecordingEvents::onPlayerState(int state)
{
    events.push_back("state " + std::to_string(state));
}

void RecordingEvents::onInputName(const std::string& name)
{
    events.push_back("name " + name);
}

void RecordingEvents::onStreamTitle(const std::string& title)
{
    events.push_back("title " + title);
}

void RecordingEvents::onStreamName(const std::string& name)
{
    events.push_back("stream " + name);
}

void RecordingEvents::onElapsedTime(int minutes, int seconds)
{
    events.push_back("elapsed " + std::to_string(minutes) + ":" + std::to_string(seconds));
}

void RecordingEvents::onTrackDuration(uint32_t seconds)
{
    events.push_back("duration " + std::to_string(seconds));
}

void RecordingEvents::onStreamInfo(int16_t bitRate, int channelMode)
{
    events.push_back("info " + std::to_string(bitRate) + " " + std::to_string(channelMode));
}

// Writes all 64 values into the text, so the caller's table may change or go away afterwards.
void RecordingEvents::onEqualizerState(const int8_t* table)
{
    if (!table) {
        events.push_back("eq off");
        return;
    }
    std::string s = "eq";
    for (int i = 0; i < 64; ++i)
        s += " " + std::to_string(table[i]);
    events.push_back(s);
}

bool RecordingEvents::has(const std::string& event) const
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

size_t RecordingEvents::count(const std::string& prefix) const
{
    return only(prefix).size();
}

std::vector<std::string> RecordingEvents::only(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& e : events) {
        // Searching backwards from position 0 can match only at the start. The prefix need not end
        // at a word, so "state 1" would also find "state 10".
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    }
    return out;
}

} // namespace velkari::test
