#pragma once
// The contract of a decoder module: one library's decoder (libFLAC, libvorbisfile,
// libopusfile, libavformat with libavcodec, libsndfile) in a module of its own
// (lib/velkari/modules/velkari-decode-NAME.so beside the program's folder), opened the first
// time a file of its format plays, so a player that plays none never maps it.
//
// Every call of one decoder comes from one thread; different decoders may be used
// on different threads.

#include <cstddef>
#include <cstdint>

extern "C" {

struct VelkariDecodedFormat
{
    long rate;      // Hz
    int channels;   // 1 or more
    int64_t frames; // the whole file's sample frames, exact (a format's delay and
                    // padding left out), or -1 when the file does not say
    int kbps;       // the average bit rate, for the readout; 0 when unknown
};

// Opens a decoder on a readable regular file's descriptor (the decoder owns it
// from here on, and closes it even when opening fails). Null when the file is
// not of the module's format or is broken.
typedef void* (*VelkariDecoderOpen)(int fd, VelkariDecodedFormat* format);
// Decodes up to `frames` sample frames as signed 16-bit interleaved samples into
// `out`; the frames written, 0 at the end (or at damage it cannot get past).
typedef long (*VelkariDecoderRead)(void* decoder, int16_t* out, long frames);
// Goes to a sample frame; 0 when it did.
typedef int (*VelkariDecoderSeek)(void* decoder, int64_t frame);
typedef void (*VelkariDecoderClose)(void* decoder);

struct VelkariDecoderModule
{
    VelkariDecoderOpen open;
    VelkariDecoderRead read;
    VelkariDecoderSeek seek;
    VelkariDecoderClose close;
};

// The one symbol of a module: its table.
typedef const VelkariDecoderModule* (*VelkariDecoderEntry)(void);
}

inline constexpr const char* kDecoderEntrySymbol = "velkari_decoder";

// Rounds a sample of another width to 16 bits (saturating), for the modules.
inline int16_t VelkariClampSample(double value)
{
    const double scaled = value * 32768.0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32768.0)
        return -32768;
    return static_cast<int16_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}
