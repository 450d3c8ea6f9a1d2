// Built as the module velkari-decode-sndfile.so: WAV and AIFF through libsndfile.

#include "playback/decodermodule.h"

#include <sndfile.h>
#include <sys/stat.h>

namespace {

void* openDecoder(int fd, VelkariDecodedFormat* format)
{
    SF_INFO info{};
    // SF_TRUE hands the descriptor to libsndfile, so closing it here as well would be a double
    // close.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE); // closes fd from here on
    if (!file)
        return nullptr;
    format->rate = info.samplerate;
    format->channels = info.channels;
    format->frames = info.frames;
    const int byteRate = sf_current_byterate(file);
    // libsndfile counts bytes, hence the factor 8: 44.1 kHz 16-bit stereo gives 176400 * 8 / 1000
    // = 1411. An unknown rate comes back negative and becomes 0.
    format->kbps = byteRate > 0 ? byteRate * 8 / 1000 : 0;
    return file;
}

long readDecoder(void* decoder, int16_t* out, long frames)
{
    // Counts frames, not samples, so the channel count needs no scaling; a short count means the
    // data ran out.
    return long(sf_readf_short(static_cast<SNDFILE*>(decoder), out, frames));
}

int seekDecoder(void* decoder, int64_t frame)
{
    return sf_seek(static_cast<SNDFILE*>(decoder), sf_count_t(frame), SEEK_SET) == frame ? 0 : -1;
}

void closeDecoder(void* decoder)
{
    sf_close(static_cast<SNDFILE*>(decoder));
}

const VelkariDecoderModule kModule{openDecoder, readDecoder, seekDecoder, closeDecoder};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelkariDecoderModule* velkari_decoder()
{
    return &kModule;
}
