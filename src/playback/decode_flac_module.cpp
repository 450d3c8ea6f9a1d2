// Built as the module velkari-decode-flac.so: FLAC (native and in Ogg) through
// libFLAC, the reference decoder. Samples wider than 16 bits are rounded to 16.

#include "playback/decodermodule.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Decodes on demand: the read function has libFLAC decode one block at a time, the write callback
// turns that block into interleaved 16-bit samples in a buffer, and the read function copies them
// out. The metadata callback has to run first, since the channel count it stores sizes and divides
// everything later; opening therefore processes all metadata before it succeeds. One Decoder,
// passed to the callbacks as context, holds the shared state. A seek empties the buffer and clears
// an earlier failure.
struct Decoder
{
    FLAC__StreamDecoder* flac = nullptr;
    long rate = 0;
    int channels = 0;
    unsigned bits = 0;
    // 0 when the stream does not give its length; open then reports -1 and a seek goes without the
    // end check.
    uint64_t total = 0;
    std::vector<int16_t> pending; // decoded, not yet read
    size_t taken = 0;             // of pending
    // Set when a decode call fails; reads then stop at the end of the buffer until a seek clears
    // it.
    bool failed = false;
};

int16_t toSixteen(FLAC__int32 sample, unsigned bits)
{
    if (bits == 16)
        return int16_t(sample);
    if (bits < 16)
        return int16_t(sample << (16 - bits));
    const int shift = int(bits) - 16;
    // Adding half a step before the shift rounds to nearest: 24 bits give shift 8 and add 128. The
    // highest 24-bit value, 8388607, becomes 32768, one past the range, hence the clamp.
    const FLAC__int32 rounded = (sample + (1 << (shift - 1))) >> shift;
    return int16_t(std::clamp<FLAC__int32>(rounded, -32768, 32767));
}

FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* context)
{
    auto* d = static_cast<Decoder*>(context);
    const unsigned n = frame->header.blocksize;
    const unsigned bits = frame->header.bits_per_sample ? frame->header.bits_per_sample : d->bits;
    if (int(frame->header.channels) != d->channels)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT; // a stream that changes its layout
    // Only a fully read buffer is emptied; otherwise the block is appended, so unread samples keep
    // their order.
    if (d->taken == d->pending.size()) {
        d->pending.clear();
        d->taken = 0;
    }
    const size_t at = d->pending.size();
    d->pending.resize(at + size_t(n) * size_t(d->channels));
    for (unsigned i = 0; i < n; ++i)
        for (int c = 0; c < d->channels; ++c)
            d->pending[at + size_t(i) * size_t(d->channels) + size_t(c)] =
                toSixteen(buffer[c][i], bits);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* context)
{
    auto* d = static_cast<Decoder*>(context);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const auto& info = metadata->data.stream_info;
    d->rate = long(info.sample_rate);
    d->channels = int(info.channels);
    d->bits = info.bits_per_sample;
    d->total = info.total_samples;
}

void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
    // A damaged frame is skipped; libFLAC finds the next one by itself.
}

void closeDecoder(void* decoder)
{
    auto* d = static_cast<Decoder*>(decoder);
    if (d->flac) {
        FLAC__stream_decoder_finish(d->flac);
        FLAC__stream_decoder_delete(d->flac);
    }
    delete d;
}

void* openDecoder(int fd, VelkariDecodedFormat* format)
{
    char magic[4] = {};
    // pread leaves the file offset alone, so this check takes no bytes away from libFLAC.
    const bool ogg = ::pread(fd, magic, 4, 0) == 4 && std::memcmp(magic, "OggS", 4) == 0;
    FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    auto* d = new (std::nothrow) Decoder;
    if (!d || !(d->flac = FLAC__stream_decoder_new())) {
        // libFLAC has not been given the stream yet, so it is closed here; that closes fd too.
        std::fclose(stream);
        delete d;
        return nullptr;
    }
    // From here on libFLAC closes the stream (in finish), even when init fails.
    const FLAC__StreamDecoderInitStatus init =
        ogg ? FLAC__stream_decoder_init_ogg_FILE(d->flac, stream, onWrite, onMetadata, onError, d)
            : FLAC__stream_decoder_init_FILE(d->flac, stream, onWrite, onMetadata, onError, d);
    // Rate and channels are still 0 if no STREAMINFO came. They are refused here because reads
    // divide by the channel count.
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(d->flac) || d->rate <= 0 ||
        d->channels <= 0) {
        closeDecoder(d);
        return nullptr;
    }
    format->rate = d->rate;
    format->channels = d->channels;
    format->frames = d->total > 0 ? int64_t(d->total) : -1;
    // The readout's bit rate: the whole file over its length.
    struct stat st
    {
    };
    // For example, 30,000,000 bytes holding 13,230,000 frames at 44100 Hz last 300 seconds, which
    // gives 800.
    format->kbps = d->total > 0 && ::fstat(fd, &st) == 0
                       ? int(double(st.st_size) * 8.0 * double(d->rate) / double(d->total) / 1000.0)
                       : 0;
    return d;
}

long readDecoder(void* decoder, int16_t* out, long frames)
{
    auto* d = static_cast<Decoder*>(decoder);
    long done = 0;
    while (done < frames) {
        if (d->taken == d->pending.size()) {
            // At the end of the stream libFLAC reports success without delivering anything, so
            // without this check the loop would never finish.
            if (d->failed ||
                FLAC__stream_decoder_get_state(d->flac) == FLAC__STREAM_DECODER_END_OF_STREAM)
                break;
            if (!FLAC__stream_decoder_process_single(d->flac)) {
                d->failed = true;
                break;
            }
            continue;
        }
        // A stereo block of 4096 frames is 8192 samples; a request for 1000 frames takes 2000 of
        // them and leaves the rest for the next call.
        const size_t have = (d->pending.size() - d->taken) / size_t(d->channels);
        const size_t take = std::min(have, size_t(frames - done));
        std::memcpy(out + size_t(done) * size_t(d->channels), d->pending.data() + d->taken,
                    take * size_t(d->channels) * sizeof(int16_t));
        d->taken += take * size_t(d->channels);
        done += long(take);
    }
    return done;
}

int seekDecoder(void* decoder, int64_t frame)
{
    auto* d = static_cast<Decoder*>(decoder);
    // Has to come before the seek: libFLAC delivers the samples from the target onwards through
    // onWrite during the seek call itself, and clearing afterwards would lose them.
    d->pending.clear();
    d->taken = 0;
    d->failed = false;
    if (d->total > 0 && uint64_t(frame) >= d->total) {
        // libFLAC refuses the very end; the last sample is as good.
        frame = int64_t(d->total) - 1;
    }
    if (FLAC__stream_decoder_seek_absolute(d->flac, FLAC__uint64(frame)))
        return 0;
    // libFLAC stays in its seek error state until it is flushed, and would not decode again
    // without this.
    if (FLAC__stream_decoder_get_state(d->flac) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush(d->flac);
    return -1;
}

const VelkariDecoderModule kModule{openDecoder, readDecoder, seekDecoder, closeDecoder};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelkariDecoderModule* velkari_decoder()
{
    return &kModule;
}
