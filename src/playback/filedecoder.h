#pragma once
// One local file's decoder, as the audio engine sees it: the file's format and
// length, blocks of signed 16-bit interleaved samples, and sample-exact seeking.
// MPEG audio is decoded here by libmpg123 (in its gapless mode: the encoder's delay
// and padding named in the file's info tag are left out); every other format by the
// module of its library (playback/decodermodule.h), opened at the first file of it.
//
// Threading: made and used on the engine thread only.

#include "playback/decoder.h"

#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <string>

namespace velkari {

// What the face's readouts show of a stream: the MPEG version (0 for other
// formats), the layer, kbit/s, the sample rate and the ChannelMode.
struct StreamFacts
{
    int version = -1;
    int layer = -1;
    int bitRate = -1;
    long rate = -1;
    int mode = -1;
    bool operator==(const StreamFacts&) const = default;
};

class FileDecoder
{
public:
    virtual ~FileDecoder() = default;

    long rate() const { return m_rate; }
    int channels() const { return m_channels; }
    // Sample frames in the whole file.
    int64_t length() const { return m_length; }

    // The next block: frames of interleaved samples, valid until the next call.
    // 0 at the end of the file, and where damage stops the decoder (what could be
    // played has been). rate() and channels() may change before a block.
    virtual long decode(const int16_t** samples) = 0;
    // Goes to this sample frame; false when the file cannot go there.
    virtual bool seek(int64_t frame) = 0;
    virtual StreamFacts facts() const = 0;
    // The 32-band equalizer inside libmpg123's synthesis; false for the decoders that
    // have none (the engine filters their samples instead). Null switches it off.
    virtual bool equalize(const EqualizerTable* /*table*/) { return false; }

protected:
    long m_rate = 0;
    int m_channels = 0;
    int64_t m_length = 0;
};

// The file's formats by its first bytes, not its name: a renamed file still plays.
enum class FileFormat
{
    Mpeg,
    Flac,
    Vorbis,
    Opus,
    Mp4,
    WavAiff,
};
FileFormat SniffFileFormat(const unsigned char* head, size_t size);

// The file dialogs' filter for every local format the engine plays.
inline constexpr const char* kMusicFileFilter = QT_TRANSLATE_NOOP(
    "Messages",
    "Music Files (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif "
    "*.aiff *.aifc)");

// Opens a decoder for a regular file; null with the reason in `error` otherwise.
std::unique_ptr<FileDecoder> OpenFileDecoder(const std::string& path, DecoderError& error);

} // namespace velkari
