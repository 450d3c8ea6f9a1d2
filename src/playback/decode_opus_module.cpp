// Built as the module velkari-decode-opus.so: Ogg Opus through libopusfile, the
// reference decoder, which leaves out the pre-skip and the end trimming the
// granule positions name. Opus always decodes at 48 kHz; streams of more than two
// channels are mixed down to stereo by libopusfile.

#include "playback/decodermodule.h"

#include <opus/opusfile.h>
#include <unistd.h>

namespace {

void* openDecoder(int fd, VelkariDecodedFormat* format)
{
    OpusFileCallbacks callbacks{};
    void* stream = op_fdopen(&callbacks, fd, "rb");
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    int error = 0;
    OggOpusFile* file = op_open_callbacks(stream, &callbacks, nullptr, 0, &error);
    if (!file) {
        callbacks.close(stream);
        return nullptr;
    }
    format->rate = 48000;
    format->channels = op_channel_count(file, -1) == 1 ? 1 : 2;
    const ogg_int64_t total = op_pcm_total(file, -1);
    format->frames = total >= 0 ? total : -1;
    const opus_int32 bits = op_bitrate(file, -1);
    format->kbps = bits > 0 ? int(bits / 1000) : 0;
    return file;
}

// Mono files stay mono; everything else comes as stereo.
long readDecoder(void* decoder, int16_t* out, long frames)
{
    auto* file = static_cast<OggOpusFile*>(decoder);
    const bool mono = op_channel_count(file, -1) == 1;
    long done = 0;
    while (done < frames) {
        const int got = mono ? op_read(file, out + done, int(frames - done), nullptr)
                             : op_read_stereo(file, out + 2 * done, int(2 * (frames - done)));
        if (got == OP_HOLE)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

int seekDecoder(void* decoder, int64_t frame)
{
    return op_pcm_seek(static_cast<OggOpusFile*>(decoder), frame) == 0 ? 0 : -1;
}

void closeDecoder(void* decoder)
{
    op_free(static_cast<OggOpusFile*>(decoder));
}

const VelkariDecoderModule kModule{openDecoder, readDecoder, seekDecoder, closeDecoder};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelkariDecoderModule* velkari_decoder()
{
    return &kModule;
}
