/*
 * Turns a path into a decoder that hands out blocks of 16-bit samples. OpenFileDecoder opens the
 * file, sniffs its first bytes and makes either an MpegFileDecoder, which drives libmpg123 through
 * BufferedFile, or a ModuleFileDecoder over the function table that moduleFor finds for the
 * format. The descriptor changes owner on the way: OpenFileDecoder closes it only until a
 * decoder's open has been called, and from then on that decoder does. The module tables sit in
 * function statics without a lock, so files must be opened from one thread.
 */
#include "playback/filedecoder.h"

#include "platform/modules.h"
#include "playback/decodermodule.h"
#include "playback/mpeghandle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velkari {

namespace {

// libmpg123's own file reading makes a system call for every frame; this reads
// the file in large blocks instead.
struct BufferedFile
{
    int fd = -1;
    off_t base = 0;  // bytes at the start that the decoder never sees
    // The reader itself stands at fdPos - (len - pos); libmpg123 is told that position less base.
    off_t fdPos = 0; // where the descriptor stands
    size_t pos = 0;  // next unread byte in buf
    size_t len = 0;  // bytes in buf
    std::vector<char> buf = std::vector<char>(64 * 1024);

    // Fills the request over as many refills as it takes. A short count means the end of the file,
    // or an error after some bytes were copied; -1 is returned only when nothing was copied, so
    // those bytes are not lost.
    static mpg123_ssize_t read(void* handle, void* out, size_t count)
    {
        auto* f = static_cast<BufferedFile*>(handle);
        auto* dst = static_cast<char*>(out);
        size_t done = 0;
        while (done < count) {
            if (f->pos == f->len) {
                const ssize_t n = ::read(f->fd, f->buf.data(), f->buf.size());
                if (n < 0 && done == 0)
                    return -1;
                if (n <= 0)
                    break;
                f->fdPos += n;
                f->pos = 0;
                f->len = size_t(n);
            }
            const size_t take = std::min(count - done, f->len - f->pos);
            std::memcpy(dst + done, f->buf.data() + f->pos, take);
            f->pos += take;
            done += take;
        }
        return mpg123_ssize_t(done);
    }

    static off_t seek(void* handle, off_t offset, int whence)
    {
        auto* f = static_cast<BufferedFile*>(handle);
        if (whence == SEEK_CUR) {
            // The descriptor is ahead of the reader by the unread bytes: with fdPos 65536 and
            // 60000 unread, the reader stands at 5536 and the offset counts from there. fdPos
            // already includes base, so base is not added.
            offset += f->fdPos - off_t(f->len - f->pos);
            whence = SEEK_SET;
        } else if (whence == SEEK_SET) {
            offset += f->base;
        }
        // The buffered bytes belong to the old position; kept, they would be read as if they came
        // from the new one.
        f->pos = f->len = 0;
        const off_t at = ::lseek(f->fd, offset, whence);
        if (at < 0)
            return at;
        f->fdPos = at;
        return at - f->base;
    }
};

class MpegFileDecoder final : public FileDecoder
{
public:
    ~MpegFileDecoder() override
    {
        // Runs after a failed open() too, so both members are checked. The handle goes first,
        // while the descriptor its reader uses is still open.
        if (m_mh) {
            mpg123_close(m_mh);
            mpg123_delete(m_mh);
        }
        if (m_file.fd >= 0)
            ::close(m_file.fd);
    }

    DecoderError open(int fd)
    {
        m_file.fd = fd;
        m_mh = NewMpegHandle();
        if (!m_mh)
            return DecoderError::OutOfMemory;
        // An ID3v2 header whose size runs past the audio (a broken tagger's) would
        // have the decoder skip everything: then the audio is looked for right
        // behind it.
        for (const off_t base : {off_t(0), off_t(10)}) {
            // The second try, only for a file that begins with an ID3v2 tag, starts behind the
            // tag's 10-byte header. The handle is closed first because it is about to be opened
            // again.
            if (base > 0) {
                char id[3] = {};
                if (::pread(fd, id, 3, 0) != 3 || std::memcmp(id, "ID3", 3) != 0)
                    return DecoderError::NotAudio;
                mpg123_close(m_mh);
            }
            m_file.base = m_file.fdPos = base;
            m_file.pos = m_file.len = 0;
            if (::lseek(fd, base, SEEK_SET) != base ||
                mpg123_replace_reader_handle(m_mh, &BufferedFile::read, &BufferedFile::seek,
                                             nullptr) != MPG123_OK ||
                mpg123_open_handle(m_mh, &m_file) != MPG123_OK)
                return DecoderError::CannotRead;
            int enc = 0;
            // This reads as far as the first frame. Success settles the base; a failure at base 0
            // goes round again with 10.
            if (mpg123_getformat(m_mh, &m_rate, &m_channels, &enc) == MPG123_OK && m_rate > 0)
                break;
            if (base > 0)
                return DecoderError::NotAudio;
        }
        // Without an encoder's info tag the exact length takes one pass over the
        // frames (headers only, no decoding).
        long accurate = 0;
        double unused = 0;
        if (mpg123_getstate(m_mh, MPG123_ACCURATE, &accurate, &unused) != MPG123_OK || !accurate)
            mpg123_scan(m_mh);
        m_length = mpg123_length(m_mh);
        return m_length > 0 ? DecoderError::None : DecoderError::NotAudio;
    }

    long decode(const int16_t** samples) override
    {
        for (;;) {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int r = mpg123_decode_frame(m_mh, &frame, &audio, &bytes);
            // A change of format comes as a result of its own. The new rate and channel count are
            // stored and the loop asks again, so the caller can see them before it plays the block
            // they apply to.
            if (r == MPG123_NEW_FORMAT) {
                int enc = 0;
                mpg123_getformat(m_mh, &m_rate, &m_channels, &enc);
                continue;
            }
            if (r != MPG123_OK || m_channels <= 0)
                return 0;
            if (bytes == 0)
                continue; // a frame the gapless mode left out entirely
            *samples = reinterpret_cast<const int16_t*>(audio);
            // Two bytes a sample: 4608 bytes of stereo are 1152 frames.
            return long(bytes / (2 * size_t(m_channels)));
        }
    }

    bool seek(int64_t frame) override
    {
        return mpg123_seek(m_mh, off_t(std::min(frame, m_length)), SEEK_SET) >= 0;
    }

    StreamFacts facts() const override
    {
        mpg123_frameinfo2 fi{};
        if (mpg123_info2(m_mh, &fi) != MPG123_OK)
            return {};
        // libmpg123 numbers the versions from 0 (MPEG 1.0) to 2 (MPEG 2.5); adding 1 leaves 0 free
        // for the formats that are not MPEG.
        return {int(fi.version) + 1, fi.layer, fi.bitrate, fi.rate, int(fi.mode)};
    }

    bool equalize(const EqualizerTable* table) override
    {
        ApplyMpegEqualizer(m_mh, table);
        return true;
    }

private:
    mpg123_handle* m_mh = nullptr;
    BufferedFile m_file;
};

// A decoder in a module of its own library.
class ModuleFileDecoder final : public FileDecoder
{
public:
    ModuleFileDecoder(const VelkariDecoderModule& module, void* decoder,
                      const VelkariDecodedFormat& format)
        : m_module(module), m_decoder(decoder), m_kbps(format.kbps)
    {
        m_rate = format.rate;
        m_channels = format.channels;
        m_length = format.frames;
        // Room for one block: 2048 frames of stereo are 4096 samples. OpenFileDecoder has already
        // made sure that there are one or two channels.
        m_buffer.resize(size_t(kBlockFrames) * size_t(m_channels));
    }
    ~ModuleFileDecoder() override { m_module.close(m_decoder); }

    long decode(const int16_t** samples) override
    {
        const long got = m_module.read(m_decoder, m_buffer.data(), kBlockFrames);
        *samples = m_buffer.data();
        // A negative count from a module is taken as the end.
        return std::max(got, 0L);
    }
    bool seek(int64_t frame) override { return m_module.seek(m_decoder, frame) == 0; }
    StreamFacts facts() const override
    {
        return {0, 0, m_kbps, m_rate,
                int(m_channels == 1 ? ChannelMode::Mono : ChannelMode::Stereo)};
    }

private:
    static constexpr long kBlockFrames = 2048;
    // Refers to the module's own table, which must outlive this object.
    const VelkariDecoderModule& m_module;
    void* m_decoder;
    int m_kbps;
    std::vector<int16_t> m_buffer;
};

const char* moduleFileName(FileFormat format)
{
    switch (format) {
    case FileFormat::Flac:
        return "velkari-decode-flac.so";
    case FileFormat::Vorbis:
        return "velkari-decode-vorbis.so";
    case FileFormat::Opus:
        return "velkari-decode-opus.so";
    case FileFormat::Mp4:
        return "velkari-decode-mp4.so";
    case FileFormat::WavAiff:
        return "velkari-decode-sndfile.so";
    case FileFormat::Mpeg:
        break;
    }
    return nullptr;
}

// The module's table, looked up once per format (and only on the engine thread).
const VelkariDecoderModule* moduleFor(FileFormat format)
{
    // Indexed by the FileFormat value, so both arrays need a place for each of its six
    // enumerators; a new format means a larger size here.
    static std::array<const VelkariDecoderModule*, 6> tables{};
    static std::array<bool, 6> looked{};
    const auto at = size_t(format);
    if (!looked[at]) {
        // Marked before the attempt, so a module that is absent or gives no table is not looked
        // for again during the run.
        looked[at] = true;
        if (const char* name = moduleFileName(format)) {
            const auto entry =
                reinterpret_cast<VelkariDecoderEntry>(ModuleSymbol(name, kDecoderEntrySymbol));
            tables[at] = entry ? entry() : nullptr;
        }
    }
    return tables[at];
}

bool startsWith(const unsigned char* head, size_t size, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return size >= at + n && std::memcmp(head + at, text, n) == 0;
}

bool contains(const unsigned char* head, size_t size, const char* text)
{
    const size_t n = std::strlen(text);
    for (size_t i = 0; i + n <= size; ++i) {
        if (std::memcmp(head + i, text, n) == 0)
            return true;
    }
    return false;
}

// The size of an ID3v2 tag at the start, header and footer included; 0 when none.
size_t id3v2Size(const unsigned char* head, size_t size)
{
    if (!startsWith(head, size, 0, "ID3") || size < 10)
        return 0;
    // Each size byte carries seven bits, so a set high bit means that this is no valid tag.
    for (int i = 6; i < 10; ++i) {
        if (head[i] & 0x80)
            return 0;
    }
    // The bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the result is 267 with the header, or 277
    // when the 0x10 flag announces a footer.
    const size_t body = (size_t(head[6]) << 21) | (size_t(head[7]) << 14) | (size_t(head[8]) << 7) |
                        size_t(head[9]);
    return 10 + body + ((head[5] & 0x10) ? 10 : 0);
}

} // namespace

// Mpeg is the answer for everything unrecognized, an empty head and an Ogg page of another codec
// included; MpegFileDecoder::open then finds out whether it is audio at all.
FileFormat SniffFileFormat(const unsigned char* head, size_t size)
{
    if (startsWith(head, size, 0, "fLaC"))
        return FileFormat::Flac;
    if (startsWith(head, size, 0, "OggS")) {
        // The first page holds the first packet, which names the codec.
        if (contains(head, size, "OpusHead"))
            return FileFormat::Opus;
        if (contains(head, size, "\x01vorbis"))
            return FileFormat::Vorbis;
        // Two literals, because a hex escape takes in every hex digit that follows: in one piece
        // the F of FLAC would become part of it.
        if (contains(head, size,
                     "\x7F"
                     "FLAC"))
            return FileFormat::Flac;
    }
    if (startsWith(head, size, 0, "RIFF") && startsWith(head, size, 8, "WAVE"))
        return FileFormat::WavAiff;
    if (startsWith(head, size, 0, "FORM") &&
        (startsWith(head, size, 8, "AIFF") || startsWith(head, size, 8, "AIFC")))
        return FileFormat::WavAiff;
    if (startsWith(head, size, 4, "ftyp"))
        return FileFormat::Mp4;
    return FileFormat::Mpeg;
}

std::unique_ptr<FileDecoder> OpenFileDecoder(const std::string& path, DecoderError& error)
{
    // Opening a pipe or a device without O_NONBLOCK can wait for ever for a writer,
    // and with it the engine and the program's exit.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno == ENOENT || errno == ENOTDIR ? DecoderError::NoSuchFile
                                                    : DecoderError::CannotRead;
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISREG(st.st_mode) ? DecoderError::CannotRead : DecoderError::NotAFile;
        ::close(fd);
        return nullptr;
    }
    std::array<unsigned char, 512> head{};
    // pread leaves the descriptor at the start for the decoder that gets it. A failed read counts
    // as an empty head below.
    ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    // A FLAC file may carry an ID3v2 tag in front (some taggers put one there).
    if (const size_t skip = id3v2Size(head.data(), size_t(std::max<ssize_t>(got, 0)));
        skip > 0 && off_t(skip) < st.st_size) {
        std::array<unsigned char, 4> after{};
        if (::pread(fd, after.data(), after.size(), off_t(skip)) == 4 &&
            std::memcmp(after.data(), "fLaC", 4) == 0) {
            // The signature replaces the start of the head and got drops to 4, so the sniffing
            // sees a FLAC file and none of the tag's bytes.
            std::memcpy(head.data(), "fLaC", 4);
            got = 4;
        }
    }
    const FileFormat format = SniffFileFormat(head.data(), size_t(std::max<ssize_t>(got, 0)));
    if (format == FileFormat::Mpeg) {
        auto mpeg = std::make_unique<MpegFileDecoder>();
        error = mpeg->open(fd);
        if (error != DecoderError::None)
            return nullptr;
        return mpeg;
    }
    const VelkariDecoderModule* module = moduleFor(format);
    if (!module) {
        ::close(fd);
        error = DecoderError::NoDecoder;
        return nullptr;
    }
    VelkariDecodedFormat decoded{};
    // From this call on the module owns fd, whether it succeeds or not. The error paths below must
    // not close it: a second close could hit a descriptor that another thread has just been given.
    void* decoder = module->open(fd, &decoded);
    if (!decoder) {
        error = DecoderError::DecodeError;
        return nullptr;
    }
    // One or two channels: the face, the meter and the equalizer know no more.
    if (decoded.rate <= 0 || decoded.channels <= 0 || decoded.channels > 2) {
        module->close(decoder);
        error = DecoderError::DecodeError;
        return nullptr;
    }
    error = DecoderError::None;
    return std::make_unique<ModuleFileDecoder>(*module, decoder, decoded);
}

} // namespace velkari
