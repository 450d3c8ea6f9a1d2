// Built as the module velkari-decode-vorbis.so: Ogg Vorbis through libvorbisfile,
// the reference decoder. Its granule positions make the length and every seek
// sample-exact.

#include "playback/decodermodule.h"

#include <cstdio>
#include <new>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

namespace {

struct Decoder
{
    OggVorbis_File file;
    int channels = 0;
};

void* openDecoder(int fd, VelkariDecodedFormat* format)
{
    FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    auto* d = new (std::nothrow) Decoder;
    if (!d) {
        std::fclose(stream);
        return nullptr;
    }
    // From here on libvorbisfile closes the stream, even when it fails.
    if (ov_open_callbacks(stream, &d->file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        std::fclose(stream);
        delete d;
        return nullptr;
    }
    const vorbis_info* info = ov_info(&d->file, -1);
    if (!info) {
        ov_clear(&d->file);
        delete d;
        return nullptr;
    }
    d->channels = info->channels;
    format->rate = info->rate;
    format->channels = info->channels;
    const ogg_int64_t total = ov_pcm_total(&d->file, -1);
    format->frames = total >= 0 ? total : -1;
    const long bits = ov_bitrate(&d->file, -1);
    format->kbps = bits > 0 ? int(bits / 1000) : 0;
    return d;
}

long readDecoder(void* decoder, int16_t* out, long frames)
{
    auto* d = static_cast<Decoder*>(decoder);
    const long want = frames * d->channels * 2;
    long done = 0;
    while (done < want) {
        int section = 0;
        const long got = ov_read(&d->file, reinterpret_cast<char*>(out) + done, int(want - done), 0,
                                 2, 1, &section);
        if (got == OV_HOLE)
            continue; // a gap in the data: play on after it
        if (got <= 0)
            break;
        done += got;
    }
    return done / (d->channels * 2);
}

int seekDecoder(void* decoder, int64_t frame)
{
    return ov_pcm_seek(&static_cast<Decoder*>(decoder)->file, frame) == 0 ? 0 : -1;
}

void closeDecoder(void* decoder)
{
    auto* d = static_cast<Decoder*>(decoder);
    ov_clear(&d->file);
    delete d;
}

const VelkariDecoderModule kModule{openDecoder, readDecoder, seekDecoder, closeDecoder};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelkariDecoderModule* velkari_decoder()
{
    return &kModule;
}
