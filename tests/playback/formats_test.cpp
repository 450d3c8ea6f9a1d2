// Every local format the engine plays, each made at test time by its own encoder
// from one tone, played through the wav output and compared with the tone itself;
// and two halves of the tone, the second given ahead, joined without a gap.

#include "enginefixtures.h"
#include "playback/decoder.h"
#include "playback/filedecoder.h"
#include "support/coreapp.h"
#include "support/recordingprompts.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace velkari {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The tone's halves are cut at an odd frame, so no codec's frame size fits the join.
constexpr int kRate = 44100;
constexpr int kFrames = 3 * kRate;
constexpr int kCut = kRate + 12345;

struct Format
{
    const char* name;
    const char* extension;
    const char* encode; // a shell command: %i the wav input, %o the output
    bool lossless;
    int rate; // what the decoder gives
    // Frames a half may be off the tone's length by the encoder's own rounding: Opus
    // resamples each half to 48 kHz, and FFmpeg's AAC encoder writes edit lists a
    // few samples off. The decoders take the lengths the files say.
    int slack = 0;
};
const Format kFormats[] = {
    {"FLAC", "flac", "flac -s -f -o %o %i", true, 44100},
    {"WAV", "wav", "cp %i %o", true, 44100},
    {"AIFF", "aiff", "sox %i %o", true, 44100},
    {"ALAC in MP4", "m4a", "ffmpeg -v error -y -i %i -c:a alac %o", true, 44100},
    {"MPEG layer 3", "mp3", "lame --quiet -b 192 %i %o", false, 44100},
    {"Ogg Vorbis", "ogg", "oggenc -Q -q 5 -o %o %i", false, 44100},
    {"Ogg Opus", "opus", "opusenc --quiet --bitrate 128 %i %o", false, 48000, 1},
    {"AAC in MP4", "m4a", "ffmpeg -v error -y -i %i -c:a aac -b:a 256k %o", false, 44100, 8},
};

bool encode(const Format& f, const std::string& in, const std::string& out)
{
    std::string command = f.encode;
    for (const auto& [key, value] : {std::pair{std::string("%i"), in}, {"%o", out}})
        command.replace(command.find(key), 2, "'" + value + "'");
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class Formats : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new test::TempDir;
        const std::string whole = path("whole.wav");
        std::string sox = "sox -q -n -r 44100 -c 2 -b 16 '" + whole +
                          "' synth 3 sine 1000 vol 0.5 && sox -q '" + whole + "' '" +
                          path("first.wav") + "' trim 0 " + std::to_string(kCut) + "s && sox -q '" +
                          whole + "' '" + path("second.wav") + "' trim " + std::to_string(kCut) +
                          "s";
        ok = std::system(sox.c_str()) == 0 && test::readWav(whole, tone) &&
             tone.samples.size() == size_t(2 * kFrames);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static std::string path(const std::string& name) { return dir->file(name); }

    void SetUp() override
    {
        ASSERT_TRUE(ok) << "sox could not make the tone";
        test::coreApp();
    }

    // The format's file of one wav, made once.
    static std::string encoded(const Format& f, const std::string& wav)
    {
        const std::string out = path(std::string(f.name) + "-" + wav + "." + f.extension);
        if (!std::filesystem::exists(out)) {
            EXPECT_TRUE(encode(f, path(wav + ".wav"), out)) << f.encode;
        }
        return out;
    }

    // Plays the inputs, each after the other, into one wav file.
    test::WavData play(const std::vector<std::string>& inputs)
    {
        static int n = 0;
        const std::string wavPath = path("out" + std::to_string(++n) + ".wav");
        events.events.clear();
        CPlayerEvents player(prompts, EngineOptions{"wav:" + wavPath});
        player.addListener(&events);
        SendControl(player.ControlHandle(), ControlMessage::OpenInput(inputs.front()));
        for (size_t i = 1; i < inputs.size(); ++i)
            SendControl(player.ControlHandle(), ControlMessage::OpenNextInput(inputs[i]));
        SendControl(player.ControlHandle(), ControlCode::Play);
        EXPECT_TRUE(test::pumpUntil([&] { return events.has("state 3"); }, 20s));
        test::WavData out;
        EXPECT_TRUE(test::readWav(wavPath, out));
        return out;
    }

    // How far the output is from the tone around a frame: signal to error in dB.
    static double toneMatch(const test::WavData& heard, int around)
    {
        const int from = std::max(0, around - kRate / 4);
        const int to = std::min(kFrames, around + kRate / 4);
        if (heard.rate != kRate || heard.samples.size() < size_t(2 * to))
            return -100.0;
        double signal = 0, error = 0;
        for (int i = 2 * from; i < 2 * to; ++i) {
            signal += double(tone.samples[size_t(i)]) * tone.samples[size_t(i)];
            const double e = double(heard.samples[size_t(i)]) - tone.samples[size_t(i)];
            error += e * e;
        }
        return 10.0 * std::log10(signal / std::max(error, 1.0));
    }

    static test::TempDir* dir;
    static bool ok;
    static test::WavData tone;
    test::RecordingPrompts prompts;
    test::RecordingEvents events;
};

test::TempDir* Formats::dir = nullptr;
bool Formats::ok = false;
test::WavData Formats::tone;

TEST_F(Formats, EachFormatPlaysTheWholeToneAtItsLength)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string file = encoded(f, "whole");
        const test::WavData heard = play({file});
        EXPECT_EQ(heard.rate, f.rate);
        EXPECT_EQ(heard.channels, 2);
        // The encoder's delay and padding are left out: the length is the tone's.
        EXPECT_EQ(heard.samples.size() / 2, size_t(int64_t(kFrames) * f.rate / kRate));
        EXPECT_GT(test::tonePower(heard, 0, 1000), 0.04);
        EXPECT_TRUE(events.has("duration 3"));
        EXPECT_EQ(events.count("failed"), 0u);
        if (f.lossless) {
            EXPECT_EQ(heard.samples, tone.samples);
        } else if (f.rate == kRate) {
            EXPECT_GT(toneMatch(heard, kFrames / 2), 20.0);
        }
    }
}

// Two halves of one tone, the second opened ahead, are the two halves each played
// alone, sample for sample, in one stream: the tone again for the lossless
// formats, and for the lossy ones its length with the tone in step across the join
// (a join one sample off is below 23 dB).
TEST_F(Formats, TwoHalvesGivenAheadJoinIntoTheWholeTone)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string first = encoded(f, "first");
        const std::string second = encoded(f, "second");
        test::WavData alone = play({first});
        const std::vector<int16_t> secondAlone = play({second}).samples;
        alone.samples.insert(alone.samples.end(), secondAlone.begin(), secondAlone.end());
        const test::WavData heard = play({first, second});
        EXPECT_EQ(events.only("state"),
                  (std::vector<std::string>{"state 1", "state 4", "state 3"}));
        EXPECT_EQ(events.only("name"),
                  (std::vector<std::string>{"name " + first, "name " + second}));
        EXPECT_TRUE(heard.samples == alone.samples);
        EXPECT_NEAR(double(heard.samples.size() / 2), double(int64_t(kFrames) * f.rate / kRate),
                    2 * f.slack);
        if (f.lossless) {
            EXPECT_EQ(heard.samples, tone.samples);
        } else if (f.rate == kRate && f.slack == 0) {
            EXPECT_GT(toneMatch(heard, kCut), 20.0);
        }
    }
}

// The equalizer shapes every format: libmpg123 in its synthesis, the others by the
// engine's own filters. Cutting the band of the tone (1 kHz lies in band 1, 689 to
// 1378 Hz) lowers it by about the 12 dB asked for; a table that cuts only far from
// it (peaking filters, and the high shelf) leaves it within a decibel.
TEST_F(Formats, TheEqualizerShapesEveryFormat)
{
    const auto tableCutting = [](std::initializer_list<int> bands) {
        EqualizerTable t{};
        for (int b : bands)
            t[size_t(b)] = t[size_t(b) + 32] = -100;
        return t;
    };
    const auto playWith = [&](const std::string& file, const EqualizerTable& table) {
        static int n = 0;
        const std::string wavPath = path("eq" + std::to_string(++n) + ".wav");
        events.events.clear();
        CPlayerEvents player(prompts, EngineOptions{"wav:" + wavPath});
        player.addListener(&events);
        SendControl(player.ControlHandle(), ControlMessage::SetEqualizer(table.data()));
        SendControl(player.ControlHandle(), ControlMessage::OpenInput(file));
        SendControl(player.ControlHandle(), ControlCode::Play);
        EXPECT_TRUE(test::pumpUntil([&] { return events.has("state 3"); }, 20s));
        test::WavData out;
        EXPECT_TRUE(test::readWav(wavPath, out));
        return test::tonePower(out, 0, 1000);
    };
    for (const Format& f : kFormats) {
        if (f.rate != kRate)
            continue;
        SCOPED_TRACE(f.name);
        const std::string file = encoded(f, "whole");
        const double flat = playWith(file, EqualizerTable{});
        const double cut = 10 * std::log10(playWith(file, tableCutting({1})) / flat);
        const double far =
            10 * std::log10(playWith(file, tableCutting({10, 11, 12, 20, 26, 27, 28, 29, 30, 31})) /
                            flat);
        EXPECT_LT(cut, -9.0);
        EXPECT_NEAR(far, 0.0, 1.0);
    }
}

TEST_F(Formats, TheFirstBytesNameTheFormatWhateverTheFileIsCalled)
{
    const struct
    {
        std::string head;
        FileFormat format;
    } cases[] = {
        {"fLaC\0\0\0\x22"s, FileFormat::Flac},
        {"OggS\0\x02"s + std::string(22, '\0') + "\x01\x1e\x01vorbis"s, FileFormat::Vorbis},
        {"OggS\0\x02"s + std::string(22, '\0') + "\x01\x13OpusHead"s, FileFormat::Opus},
        {"RIFF\x24\0\0\0WAVEfmt "s, FileFormat::WavAiff},
        {"FORM\0\0\0\0AIFFCOMM"s, FileFormat::WavAiff},
        {"FORM\0\0\0\0AIFCCOMM"s, FileFormat::WavAiff},
        {"\0\0\0\x20"
         "ftypM4A "s,
         FileFormat::Mp4},
        {"ID3\x04\0\0\0\0\0\0"s, FileFormat::Mpeg},
        {"\xFF\xFB\x90\x64"s, FileFormat::Mpeg},
        {"RIFF\x24\0\0\0AVI "s, FileFormat::Mpeg}, // not audio of ours: left to libmpg123
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(
            SniffFileFormat(reinterpret_cast<const unsigned char*>(c.head.data()), c.head.size()),
            c.format);
    }
}

} // namespace
} // namespace velkari
