// Built as the module velkari-decode-mp4.so: AAC and ALAC in MP4 (.m4a) through
// FFmpeg's libavformat and libavcodec, the best-kept MP4 demuxer and AAC decoder in
// Debian. The file's edit list (an AAC encoder's priming samples) is applied by
// libavformat and libavcodec; the end is cut at the edited length here.

#include "playback/decodermodule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// Pulls packets from libavformat, which reads the file through callbacks on the descriptor, and
// feeds those of one audio stream to libavcodec. Decoded frames become interleaved 16-bit samples
// in a buffer, from which reads are served; decoding runs only when that buffer is empty. A
// running position and a skip count decide which part of each frame is kept, so a seek can land
// early and still start on the exact frame. After a seek both have to be set before the next frame
// is taken.
struct Decoder
{
    int fd = -1;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int channels = 0;
    long rate = 0;
    // -1 when the stream has no known duration; the end is then wherever the decoder runs dry.
    int64_t total = -1;   // frames in the edited length
    int64_t position = 0; // the next frame read() gives
    int64_t skip = 0;     // frames still to drop after a seek
    std::vector<int16_t> pending;
    size_t taken = 0;
    // Set once the packets have run out and the decoder was told so; a seek clears it.
    bool drained = false;
};

int readIo(void* opaque, uint8_t* buffer, int size)
{
    const ssize_t n = ::read(static_cast<Decoder*>(opaque)->fd, buffer, size_t(size));
    // libavformat expects an explicit end-of-file code from a read callback, not a count of 0.
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(errno) : int(n);
}

int64_t seekIo(void* opaque, int64_t offset, int whence)
{
    const int fd = static_cast<Decoder*>(opaque)->fd;
    // A question about the size, not a move: the offset is put back so that the next read goes on
    // where it was.
    if (whence == AVSEEK_SIZE) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, here, SEEK_SET);
        return end;
    }
    // AVSEEK_FORCE is a libavformat flag that lseek does not know, so it is masked out.
    return ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
}

void closeDecoder(void* decoder)
{
    // Also serves a half-built Decoder from a failed open, as the FFmpeg free functions accept
    // null members. The format context goes before the I/O context it reads through, and the
    // descriptor goes last.
    auto* d = static_cast<Decoder*>(decoder);
    av_frame_free(&d->frame);
    av_packet_free(&d->packet);
    avcodec_free_context(&d->codec);
    avformat_close_input(&d->format);
    if (d->io) {
        // Freed through the context because libavformat may have replaced the buffer it was given;
        // avio_context_free leaves it alone.
        av_freep(&d->io->buffer);
        avio_context_free(&d->io);
    }
    if (d->fd >= 0)
        ::close(d->fd);
    delete d;
}

double sampleAt(const AVFrame* f, int channel, int i, int channels)
{
    const auto format = AVSampleFormat(f->format);
    const bool planar = av_sample_fmt_is_planar(format);
    // Planar data has one plane per channel, packed data a single interleaved one. For frame 10 of
    // the second stereo channel that means index 10 in plane 1, or index 21 in plane 0.
    const int index = planar ? i : i * channels + channel;
    const uint8_t* data = f->extended_data[planar ? channel : 0];
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(data)[index] / 32768.0;
    case AV_SAMPLE_FMT_S32:
        return reinterpret_cast<const int32_t*>(data)[index] / 2147483648.0;
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(data)[index];
    case AV_SAMPLE_FMT_DBL:
        return reinterpret_cast<const double*>(data)[index];
    case AV_SAMPLE_FMT_U8:
        return (data[index] - 128) / 128.0;
    default:
        return 0.0;
    }
}

// Turns the decoded frame into pending 16-bit samples, without what a seek skips
// and what lies past the edited end.
void takeFrame(Decoder* d)
{
    const AVFrame* f = d->frame;
    // A skip can span several frames: with 1500 to drop and frames of 1024, the first is dropped
    // whole and the second starts at 476.
    int from = int(std::min<int64_t>(d->skip, f->nb_samples));
    d->skip -= from;
    int to = f->nb_samples;
    if (d->total >= 0)
        to = int(std::clamp<int64_t>(d->total - d->position + from, from, to));
    if (d->taken == d->pending.size()) {
        d->pending.clear();
        d->taken = 0;
    }
    for (int i = from; i < to; ++i)
        for (int c = 0; c < d->channels; ++c)
            d->pending.push_back(VelkariClampSample(sampleAt(f, c, i, d->channels)));
    // Dropped frames do not count, because a seek has already set the position to its target.
    d->position += to - from;
}

// Decodes until something is pending; false at the end.
bool decodeMore(Decoder* d)
{
    for (;;) {
        // Output is fetched before new input is sent, since one packet can give several frames or
        // none.
        const int got = avcodec_receive_frame(d->codec, d->frame);
        if (got == 0) {
            takeFrame(d);
            av_frame_unref(d->frame);
            // The whole frame may have been skipped or cut, in which case decoding goes on.
            if (d->taken < d->pending.size())
                return true;
            continue;
        }
        // EAGAIN asks for another packet; any other code, including the end after draining,
        // finishes the stream.
        if (got != AVERROR(EAGAIN) || d->drained)
            return false;
        // Everything up to the edited end has been delivered, so no further packets are read.
        if (d->total >= 0 && d->position >= d->total)
            return false;
        const int read = av_read_frame(d->format, d->packet);
        // A read error is treated like the end of the file: what the decoder still holds is played
        // out.
        if (read < 0) {
            avcodec_send_packet(d->codec, nullptr); // the decoder's last frames
            d->drained = true;
            continue;
        }
        if (d->packet->stream_index == d->stream)
            avcodec_send_packet(d->codec, d->packet); // a bad packet is skipped
        av_packet_unref(d->packet);
    }
}

void* openDecoder(int fd, VelkariDecodedFormat* out)
{
    auto* d = new (std::nothrow) Decoder;
    if (!d) {
        ::close(fd);
        return nullptr;
    }
    d->fd = fd;
    constexpr int kIoBuffer = 64 * 1024;
    // Has to come from av_malloc, because libavformat may free or replace it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    d->io = buffer ? avio_alloc_context(buffer, kIoBuffer, 0, d, readIo, nullptr, seekIo) : nullptr;
    d->format = avformat_alloc_context();
    if (!d->io || !d->format) {
        // Without an I/O context nothing owns the buffer yet; with one, closeDecoder frees it.
        if (!d->io)
            av_free(buffer);
        closeDecoder(d);
        return nullptr;
    }
    d->format->pb = d->io;
    // Tells libavformat that the I/O context is ours, so closing the input does not close it as
    // well.
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* mp4 = av_find_input_format("mp4");
    if (avformat_open_input(&d->format, nullptr, mp4, nullptr) < 0) {
        d->format = nullptr; // freed by the failed open
        closeDecoder(d);
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    d->stream = avformat_find_stream_info(d->format, nullptr) >= 0
                    ? av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                    : -1;
    if (d->stream < 0 || !codec || !(d->codec = avcodec_alloc_context3(codec)) ||
        avcodec_parameters_to_context(d->codec, d->format->streams[d->stream]->codecpar) < 0 ||
        avcodec_open2(d->codec, codec, nullptr) < 0 || !(d->packet = av_packet_alloc()) ||
        !(d->frame = av_frame_alloc())) {
        closeDecoder(d);
        return nullptr;
    }
    const AVStream* st = d->format->streams[d->stream];
    d->rate = d->codec->sample_rate;
    d->channels = d->codec->ch_layout.nb_channels;
    // Converts from the stream's time base to frames: a duration of 2500 in units of 1/1000 second
    // at 44100 Hz is 110250 frames.
    if (st->duration > 0 && d->rate > 0)
        d->total = av_rescale_q(st->duration, st->time_base, AVRational{1, int(d->rate)});
    out->rate = d->rate;
    out->channels = d->channels;
    out->frames = d->total;
    // The codec's own rate is preferred; the fallback is the rate of the whole container.
    out->kbps =
        int(d->codec->bit_rate > 0 ? d->codec->bit_rate / 1000 : d->format->bit_rate / 1000);
    return d;
}

long readDecoder(void* decoder, int16_t* out, long frames)
{
    auto* d = static_cast<Decoder*>(decoder);
    long done = 0;
    while (done < frames) {
        // When decodeMore returns true there are unread samples, so each pass makes progress. A
        // result below `frames` means the end was reached.
        if (d->taken == d->pending.size() && !decodeMore(d))
            break;
        const size_t have = (d->pending.size() - d->taken) / size_t(d->channels);
        const size_t take = std::min(have, size_t(frames - done));
        std::copy_n(d->pending.begin() + std::ptrdiff_t(d->taken), take * size_t(d->channels),
                    out + size_t(done) * size_t(d->channels));
        d->taken += take * size_t(d->channels);
        done += long(take);
    }
    return done;
}

// To the packet at or before the frame, then decoded up to it and the rest dropped.
int seekDecoder(void* decoder, int64_t frame)
{
    auto* d = static_cast<Decoder*>(decoder);
    const AVStream* st = d->format->streams[d->stream];
    const int64_t ts = av_rescale_q(frame, AVRational{1, int(d->rate)}, st->time_base);
    // A failure returns before the buffer, position and skip are touched.
    if (av_seek_frame(d->format, d->stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return -1;
    // Drops audio from the old place and also takes the decoder out of draining, so it accepts
    // packets again after the end was reached.
    avcodec_flush_buffers(d->codec);
    d->pending.clear();
    d->taken = 0;
    d->drained = false;
    // Where the demuxer landed: the first packet's time tells.
    d->position = frame;
    d->skip = 0;
    if (frame > 0) {
        while (av_read_frame(d->format, d->packet) >= 0) {
            if (d->packet->stream_index != d->stream) {
                av_packet_unref(d->packet);
                continue;
            }
            // A packet without a time is taken to lie at the requested time.
            const int64_t start = d->packet->pts != AV_NOPTS_VALUE ? d->packet->pts : ts;
            const int64_t landed = av_rescale_q(start - std::max<int64_t>(st->start_time, 0),
                                                st->time_base, AVRational{1, int(d->rate)});
            // Seeking to frame 48000 with a first packet at 47104 leaves 896 frames to drop. A
            // packet later than the target drops nothing.
            d->skip = std::max<int64_t>(frame - landed, 0);
            // This packet has already left the demuxer, so it is decoded now; otherwise its audio
            // would be missing.
            avcodec_send_packet(d->codec, d->packet);
            av_packet_unref(d->packet);
            break;
        }
    }
    return 0;
}

const VelkariDecoderModule kModule{openDecoder, readDecoder, seekDecoder, closeDecoder};

} // namespace

// C linkage keeps the name unmangled for lookup in the loaded module; the functions in the table
// stay private to it.
extern "C" __attribute__((visibility("default"))) const VelkariDecoderModule* velkari_decoder()
{
    return &kModule;
}
