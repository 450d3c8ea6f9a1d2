/*
 * Reads the tags of local files and turns them into text for the panel and the information box.
 * The first 512 bytes decide the way: MPEG files use their version 2 tag, else the block in their
 * last 128 bytes, with an encoder's gain filling in, while other formats go to the module's
 * general reader. The module hands fields back one by one through takeField. Id3TagReader reads on
 * a detached thread and shares a generation count with it, so that a tag for an earlier file is
 * dropped. ReadId3Tag waits briefly; a tag that takes longer needs a later call of collect().
 */
#include "local/id3tag.h"

#include "local/id3v2module.h"
#include "platform/modules.h"
#include "platform/prompts.h"
#include "platform/translation.h"
#include "playback/filedecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace velkari {
namespace {

// How long opening a file waits for its tag before the tick takes it.
constexpr std::chrono::milliseconds kTagWaitMs{40};

// A name's position is the number stored in a version 1 block, so entries must keep their order:
// 17 gives "Rock".
constexpr const char* kGenres[] = {"Blues",
                                   "Classic Rock",
                                   "Country",
                                   "Dance",
                                   "Disco",
                                   "Funk",
                                   "Grunge",
                                   "Hip-Hop",
                                   "Jazz",
                                   "Metal",
                                   "New Age",
                                   "Oldies",
                                   "Other",
                                   "Pop",
                                   "R&B",
                                   "Rap",
                                   "Reggae",
                                   "Rock",
                                   "Techno",
                                   "Industrial",
                                   "Alternative",
                                   "Ska",
                                   "Death Metal",
                                   "Pranks",
                                   "Soundtrack",
                                   "Euro-Techno",
                                   "Ambient",
                                   "Trip-Hop",
                                   "Vocal",
                                   "Jazz+Funk",
                                   "Fusion",
                                   "Trance",
                                   "Classical",
                                   "Instrumental",
                                   "Acid",
                                   "House",
                                   "Game",
                                   "Sound Clip",
                                   "Gospel",
                                   "Noise",
                                   "AlternRock",
                                   "Bass",
                                   "Soul",
                                   "Punk",
                                   "Space",
                                   "Meditative",
                                   "Instrumental Pop",
                                   "Instrumental Rock",
                                   "Ethnic",
                                   "Gothic",
                                   "Darkwave",
                                   "Techno-Industrial",
                                   "Electronic",
                                   "Pop-Folk",
                                   "Eurodance",
                                   "Dream",
                                   "Southern Rock",
                                   "Comedy",
                                   "Cult",
                                   "Gangsta",
                                   "Top 40",
                                   "Christian Rap",
                                   "Pop/Funk",
                                   "Jungle",
                                   "Native American",
                                   "Cabaret",
                                   "New Wave",
                                   "Psychadelic",
                                   "Rave",
                                   "Showtunes",
                                   "Trailer",
                                   "Lo-Fi",
                                   "Tribal",
                                   "Acid Punk",
                                   "Acid Jazz",
                                   "Polka",
                                   "Retro",
                                   "Musical",
                                   "Rock & Roll",
                                   "Hard Rock",
                                   "Folk",
                                   "Folk-Rock",
                                   "National Folk",
                                   "Swing",
                                   "Fast Fusion",
                                   "Bebob",
                                   "Latin",
                                   "Revival",
                                   "Celtic",
                                   "Bluegrass",
                                   "Avantgarde",
                                   "Gothic Rock",
                                   "Progressive Rock",
                                   "Psychedelic Rock",
                                   "Symphonic Rock",
                                   "Slow Rock",
                                   "Big Band",
                                   "Chorus",
                                   "Easy Listening",
                                   "Acoustic",
                                   "Humour",
                                   "Speech",
                                   "Chanson",
                                   "Opera",
                                   "Chamber Music",
                                   "Sonata",
                                   "Symphony",
                                   "Booty Bass",
                                   "Primus",
                                   "Porn Groove",
                                   "Satire",
                                   "Slow Jam",
                                   "Club",
                                   "Tango",
                                   "Samba",
                                   "Folklore",
                                   "Ballad",
                                   "Power Ballad",
                                   "Rhythmic Soul",
                                   "Freestyle",
                                   "Duet",
                                   "Punk Rock",
                                   "Drum Solo",
                                   "Acapella",
                                   "Euro-House",
                                   "Dance Hall",
                                   "Undefined",
                                   "Undefined"};
// Catches a lost or doubled entry, which would shift the names after it.
static_assert(std::size(kGenres) == 128);

// The block adds up from these: 3 bytes of mark, three texts of 30, the year, a comment of 30 and
// one genre byte make 128.
constexpr std::size_t kTextFieldSize = 30;
constexpr std::size_t kYearSize = 4;

// A Latin-1 byte is its own Unicode code point, so two UTF-8 bytes are enough: 0xE9 becomes 0xC3
// 0xA9.
std::string latin1ToUtf8(const uint8_t* bytes, std::size_t n)
{
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t c = bytes[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Trailing spaces go first, then the text ends at its first zero byte: spaces
// before a zero padding survive, and a zero inside the field cuts it short.
std::string fieldAt(const Id3Block& block, std::size_t offset, std::size_t size)
{
    // The caller keeps offset + size within the block. "Hi" with 28 spaces gives end 2; "Hi " with
    // 27 zeros leaves end at 30, and the text stops at 3 with its space kept.
    const uint8_t* field = block.data() + offset;
    std::size_t end = size;
    while (end > 0 && field[end - 1] == ' ')
        --end;
    std::size_t n = 0;
    while (n < end && field[n] != 0)
        ++n;
    return latin1ToUtf8(field, n);
}

// The comparison minds upper and lower case, and a name that matches no scheme is opened as a
// local file.
bool isAddress(const std::string& s)
{
    for (const char* scheme : {"http://", "https://", "tcp://"}) {
        if (s.starts_with(scheme))
            return true;
    }
    return false;
}

// A version 2 text as the panel shows it: one line (a line break or other control
// character would start a line of its own), without surrounding blanks.
std::string panelText(std::string out)
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would count as negative,
    // fall below 0x20 and be blanked.
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    // Control characters are blanks by now, so a text of line breaks alone comes out empty, and "
    // A\nB " gives "A B".
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// The symbol is looked up at the first call and the result kept, a null one included, so a failed
// lookup is not repeated.
VelkariReadId3v2 id3v2Reader()
{
    static const auto read =
        reinterpret_cast<VelkariReadId3v2>(ModuleSymbol(kId3v2ModuleName, kId3v2ReadSymbol));
    return read;
}

// The format goes to the module as a plain int, so both enumerations must agree on the numbers.
static_assert(int(FileFormat::Flac) == VelkariTagFlac &&
              int(FileFormat::WavAiff) == VelkariTagWavAiff);

VelkariReadTags tagsReader()
{
    static const auto read =
        reinterpret_cast<VelkariReadTags>(ModuleSymbol(kId3v2ModuleName, kTagsReadSymbol));
    return read;
}

// strtod stops at the first character that fits no number, so "-6.5 dB" gives -6.5. Text without a
// leading number gives nothing, and neither do infinity and NaN, which would spoil a gain
// calculation.
std::optional<double> number(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Called by the module for each field it found.
void takeField(void* context, int field, const char* utf8, size_t n)
{
    Id3Tag& t = *static_cast<Id3Tag*>(context);
    // The picture is binary and must skip panelText, which would turn its bytes below 0x20 into
    // blanks.
    if (field == VelkariTagCover) {
        t.cover.assign(utf8, n);
        return;
    }
    std::string value = panelText(std::string(utf8, n));
    // A field number without a case changes nothing, and a field that comes twice keeps its later
    // value.
    switch (field) {
    case VelkariId3v2Title:
        t.title = std::move(value);
        break;
    case VelkariId3v2Artist:
        t.artist = std::move(value);
        break;
    case VelkariId3v2Album:
        t.album = std::move(value);
        break;
    case VelkariId3v2Year:
        t.year = std::move(value);
        break;
    case VelkariId3v2Comment:
        t.comment = std::move(value);
        break;
    case VelkariId3v2Genre:
        t.genre = std::move(value);
        break;
    case VelkariTagTrackGain:
        t.trackGain = number(value);
        break;
    case VelkariTagAlbumGain:
        t.albumGain = number(value);
        break;
    case VelkariTagTrackPeak:
        t.trackPeak = number(value);
        break;
    case VelkariTagAlbumPeak:
        t.albumPeak = number(value);
        break;
    }
}

// A version 2 tag starts its file. TagLib would also look for one behind leading
// bytes, up to the first audio frame: through the whole of a file without frames.
bool startsWithId3v2(int fd, std::span<const uint8_t> bytes)
{
    uint8_t head[3] = {};
    // A negative descriptor means that the bytes are the input. pread leaves the descriptor's
    // position alone, so the module gets it unmoved.
    if (fd >= 0) {
        if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
            return false;
    } else {
        if (bytes.size() < sizeof head)
            return false;
        std::copy_n(bytes.begin(), sizeof head, head);
    }
    return head[0] == 'I' && head[1] == 'D' && head[2] == '3';
}

// The version 2 tag of a descriptor (which it closes) or of bytes, through TagLib
// in its module.
Id3Tag fromId3v2(int fd, std::span<const uint8_t> bytes)
{
    Id3Tag tag;
    const VelkariReadId3v2 read = startsWithId3v2(fd, bytes) ? id3v2Reader() : nullptr;
    // The module closes a descriptor it is given; when it is not called, that falls to this
    // branch.
    if (!read) {
        if (fd >= 0)
            ::close(fd);
        return tag;
    }
    read(fd, bytes.data(), bytes.size(), &takeField, &tag);
    return tag;
}

// The version 2 tag when it gives anything, else the version 1 block by our own
// rules (TagLib's would trim and name genres differently). tail is the stream's
// last 128 bytes, or fewer when it is shorter.
Id3Tag tagOf(Id3Tag v2, std::span<const uint8_t> tail)
{
    // A version 2 tag with any text wins whole: if it has a title but no artist, the artist of the
    // version 1 block is not filled in.
    if (!v2.empty() || tail.size() < kId3BlockSize)
        return v2;
    Id3Block block{};
    // tail must not be longer than the block, or the copy would run past its end. Both callers
    // pass at most 128 bytes.
    std::copy(tail.begin(), tail.end(), block.begin());
    // The version 1 texts, with what only version 2 can carry (gains, the picture).
    Id3Tag tag = ParseId3Block(block);
    tag.trackGain = v2.trackGain;
    tag.albumGain = v2.albumGain;
    tag.trackPeak = v2.trackPeak;
    tag.albumPeak = v2.albumPeak;
    tag.cover = std::move(v2.cover);
    return tag;
}

// Regular files only: a directory or device "opens" but cannot be played. The
// descriptor, or -1.
int openRegularFile(const std::string& path)
{
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang before the check
    // below could turn it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    // The open descriptor is checked, not the path, so what was checked is also what gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The tag of an open regular file, which it closes.
Id3Tag readFileTag(int fd)
{
    struct stat st;
    // With size 0 the version 1 block is passed over, while the other reads are still tried.
    if (::fstat(fd, &st) != 0)
        st.st_size = 0;
    unsigned char head[512];
    const ssize_t headSize = ::pread(fd, head, sizeof head, 0);
    const FileFormat format = SniffFileFormat(head, headSize > 0 ? size_t(headSize) : 0);
    if (format != FileFormat::Mpeg) {
        // Other formats keep their tags in their own way, never as an ID3v1 block.
        Id3Tag tag;
        // As with fromId3v2, the reader takes over the descriptor. Without the module the tag
        // stays empty.
        if (const VelkariReadTags read = tagsReader())
            read(fd, int(format), &takeField, &tag);
        else
            ::close(fd);
        return tag;
    }
    // An encoder's info tag in the first frame, behind any ID3v2 tag.
    const LameGain lame = [&] {
        size_t at = 0;
        // The tag's size is stored as four bytes of seven bits and leaves out the 10-byte header
        // and the footer, which flag 0x10 announces. Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257,
        // so the frame is looked for at 267.
        if (headSize >= 10 && std::memcmp(head, "ID3", 3) == 0)
            at = 10 +
                 ((size_t(head[6] & 0x7F) << 21) | (size_t(head[7] & 0x7F) << 14) |
                  (size_t(head[8] & 0x7F) << 7) | size_t(head[9] & 0x7F)) +
                 ((head[5] & 0x10) ? 10 : 0);
        uint8_t frame[512];
        const ssize_t n = ::pread(fd, frame, sizeof frame, off_t(at));
        return ParseLameGain(std::span<const uint8_t>(frame, n > 0 ? size_t(n) : 0));
    }();
    Id3Block tail{};
    size_t got = 0;
    // In a shorter file the offset would fall before the start. got then stays 0, and tagOf skips
    // the version 1 block.
    if (st.st_size >= static_cast<off_t>(kId3BlockSize)) {
        const ssize_t n = ::pread(fd, tail.data(), tail.size(), st.st_size - tail.size());
        got = n > 0 ? static_cast<size_t>(n) : 0;
    }
    // Has to follow the reads above, because fromId3v2 ends with the descriptor closed.
    Id3Tag tag = tagOf(fromId3v2(fd, {}), std::span<const uint8_t>(tail.data(), got));
    // A tag's own ReplayGain (a tagger's, measured later) wins over the encoder's.
    if (!tag.trackGain && lame.gain) {
        // Gain and peak are taken as a pair, so a peak that the tag gave without a gain is
        // replaced, even by none.
        tag.trackGain = lame.gain;
        tag.trackPeak = lame.peak;
    }
    return tag;
}

} // namespace

// Steps from the frame header over the side information to the Xing or Info header, then over its
// optional parts to the encoder's own block. Whatever does not fit on the way ends the search with
// an empty result.
LameGain ParseLameGain(std::span<const uint8_t> f)
{
    // The first frame header may follow a little padding.
    size_t at = 0;
    // Eleven set bits mark a frame header. The bound keeps all four header bytes readable.
    while (at + 4 <= f.size() && !(f[at] == 0xFF && (f[at + 1] & 0xE0) == 0xE0))
        ++at;
    // A mark found more than 64 bytes in is turned down.
    if (at + 4 > f.size() || at > 64)
        return {};
    // Version and channel mode fix the length of the side information. In a stereo MPEG 1 frame at
    // offset 0 the Xing header thus begins at 4 + 32 = 36.
    const bool mpeg1 = (f[at + 1] & 0x18) == 0x18;
    const bool mono = (f[at + 3] & 0xC0) == 0xC0;
    const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t x = at + 4 + sideInfo;
    // LAME writes "Xing" into files of variable bit rate and "Info" into those of constant bit
    // rate, with the same layout.
    if (x + 8 > f.size() ||
        (std::memcmp(&f[x], "Xing", 4) != 0 && std::memcmp(&f[x], "Info", 4) != 0))
        return {};
    const uint32_t flags = (uint32_t(f[x + 4]) << 24) | (uint32_t(f[x + 5]) << 16) |
                           (uint32_t(f[x + 6]) << 8) | f[x + 7];
    // The low four flags tell which parts follow: frame count, byte count, a 100-byte seek table
    // and a quality value. With all four set, x moves from 36 by 8 + 4 + 4 + 100 + 4 = 120 to 156.
    x += 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
         ((flags & 8) ? 4 : 0);
    // "LAME" and its version (9), revision and method (1), lowpass (1), peak (4), radio
    // gain (2): name code 1 in the top three bits, the sign, then tenths of a dB.
    if (x + 17 > f.size() || std::memcmp(&f[x], "LAME", 4) != 0)
        return {};
    LameGain g;
    const uint32_t peak = (uint32_t(f[x + 11]) << 24) | (uint32_t(f[x + 12]) << 16) |
                          (uint32_t(f[x + 13]) << 8) | f[x + 14];
    // For example, 0x2E41 has name code 1, the sign bit set and 0x41 = 65 tenths, which gives -6.5
    // dB.
    const unsigned radio = (unsigned(f[x + 15]) << 8) | f[x + 16];
    if ((radio >> 13) == 1) {
        const double tenths = double(radio & 0x1FF);
        g.gain = (radio & 0x200) ? -tenths / 10.0 : tenths / 10.0;
        // The peak is a fixed-point number with 23 fraction bits: 0x00400000 gives 0.5. Zero is
        // taken as no peak at all.
        if (peak != 0)
            g.peak = double(peak) / double(1 << 23);
    }
    return g;
}

// No value means that the path could not be opened as a regular file; a file without tags gives an
// empty tag instead.
std::optional<Id3Tag> ReadLocalFileTag(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    return readFileTag(fd);
}

// Gains, peaks and the cover do not count. A version 2 tag with nothing else therefore still lets
// tagOf try the version 1 block.
bool Id3Tag::empty() const
{
    return title.empty() && artist.empty() && album.empty() && year.empty() && comment.empty() &&
           genre.empty();
}

std::string Id3GenreName(int number)
{
    // The genre byte can hold up to 255, and numbers from 128 up have no name here.
    if (number < 0 || number >= static_cast<int>(std::size(kGenres)))
        return {};
    return kGenres[number];
}

Id3Tag ParseId3Block(const Id3Block& block)
{
    Id3Tag tag;
    // Without the mark an empty tag comes back, so a caller may pass the last 128 bytes of a file
    // unchecked.
    if (block[0] != 'T' || block[1] != 'A' || block[2] != 'G')
        return tag;
    tag.title = fieldAt(block, 3, kTextFieldSize);
    tag.artist = fieldAt(block, 33, kTextFieldSize);
    tag.album = fieldAt(block, 63, kTextFieldSize);
    tag.year = fieldAt(block, 93, kYearSize);
    // Version 1.1 ends this field with a zero byte and the track number. fieldAt stops at the
    // zero, so the number does not show up in the text.
    tag.comment = fieldAt(block, 97, kTextFieldSize);
    tag.genre = Id3GenreName(block[127]);
    return tag;
}

Id3Tag ParseTaggedFile(std::span<const uint8_t> bytes)
{
    // last() must not be asked for more bytes than there are, so a short input is passed whole and
    // tagOf rejects it by its size.
    const size_t tail = std::min(bytes.size(), kId3BlockSize);
    return tagOf(fromId3v2(-1, bytes), bytes.last(tail));
}

// Fills a first page of up to three lines, the height of the panel. Artist, album and title come
// first, and genre and comment take lines left free. With all five present they move to a second
// page; with only a title, genre and comment, one page holds everything.
std::vector<std::string> Id3DisplayPages(const Id3Tag& tag)
{
    std::string first;
    int lines = 0;
    if (!tag.artist.empty()) {
        first += "artist - " + tag.artist + "\n";
        ++lines;
    }
    if (!tag.album.empty()) {
        first += "album - " + tag.album;
        // The year shares the album's line and gets its own only when there is no album, which
        // keeps the first three entries within three lines.
        if (!tag.year.empty())
            first += " (" + tag.year + ")";
        first += "\n";
        ++lines;
    } else if (!tag.year.empty()) {
        first += "year - " + tag.year + "\n";
        ++lines;
    }
    if (!tag.title.empty()) {
        first += "title - " + tag.title + "\n";
        ++lines;
    }
    bool genreShown = false;
    bool commentShown = false;
    if (lines < 3 && !tag.genre.empty()) {
        first += "genre - " + tag.genre + "\n";
        ++lines;
        genreShown = true;
    }
    if (lines < 3 && !tag.comment.empty()) {
        // Nothing follows the comment on its page, so it needs neither a line end nor a count.
        first += "comment - " + tag.comment;
        commentShown = true;
    }

    std::vector<std::string> pages;
    // An empty tag gives no page at all, so collect() queues nothing for it.
    if (!first.empty())
        pages.push_back(first);
    std::string second;
    if (!tag.genre.empty() && !genreShown)
        second += "genre - " + tag.genre + "\n";
    if (!tag.comment.empty() && !commentShown)
        second += "comment - " + tag.comment;
    if (!second.empty())
        pages.push_back(second);
    return pages;
}

std::string Id3InfoText(const Id3Tag& tag)
{
    if (tag.empty())
        return Message(QT_TRANSLATE_NOOP("Messages", "No ID3 tag information."));
    std::string text;
    // The labels in the listener's language; the display's pages keep theirs, which
    // are fitted to the glass.
    auto add = [&text](const char* label, const std::string& value) {
        if (!value.empty())
            text += Message(label) + value + "\n";
    };
    add(QT_TRANSLATE_NOOP("Messages", "artist - "), tag.artist);
    add(QT_TRANSLATE_NOOP("Messages", "album - "), tag.album);
    add(QT_TRANSLATE_NOOP("Messages", "year - "), tag.year);
    add(QT_TRANSLATE_NOOP("Messages", "title - "), tag.title);
    add(QT_TRANSLATE_NOOP("Messages", "genre - "), tag.genre);
    add(QT_TRANSLATE_NOOP("Messages", "comment - "), tag.comment);
    return text;
}

// The reader and each detached thread hold this through a shared_ptr, so a thread that outlives
// the reader still has a mutex to lock. The mutex guards both the count and the tag.
struct Id3TagReader::Shared
{
    std::mutex mutex;
    std::condition_variable done;
    uint64_t generation = 0;
    std::optional<Id3Tag> read; // the tag of `generation`'s file, once read
};

Id3TagReader::Id3TagReader(DisplayPort& display, Prompts& prompts)
    : m_display(display), m_prompts(prompts), m_shared(std::make_shared<Shared>())
{
}

// Waits for no thread: one still reading touches only its descriptor and the shared state.
Id3TagReader::~Id3TagReader() = default;

bool Id3TagReader::ReadId3Tag(const std::string& pathOrAddress)
{
    m_display.RemovePanelMessages(kPanelCategoryTrack);
    // Cleared before the new read, so that the old file's tag is not taken for the new one's.
    // m_path stays empty until the tag has arrived.
    m_tag = Id3Tag{};
    m_path.clear();
    m_readingPath = pathOrAddress;
    uint64_t generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        // Counting up makes a thread still busy with an earlier file drop its tag. The reset
        // discards one that had arrived but was not collected.
        generation = ++m_shared->generation;
        m_shared->read.reset();
    }
    m_reading = false;
    if (isAddress(pathOrAddress)) {
        if (m_tagRead)
            m_tagRead(); // an address has no tag: what a file showed goes
        return true;
    }
    const int fd = openRegularFile(pathOrAddress);
    if (fd < 0)
        return false;
    // Reading may take long (a slow disk, a tag of many megabytes): the window goes
    // on meanwhile, and a read for a file opened since is thrown away. Most reads
    // take a millisecond, and their pages are queued before this returns, as the
    // track starts.
    m_reading = true;
    std::thread([shared = m_shared, fd, generation] {
        // Read before the lock is taken, so that a slow file does not block the other users of the
        // mutex.
        Id3Tag tag = readFileTag(fd);
        std::lock_guard lock(shared->mutex);
        if (shared->generation == generation) {
            shared->read = std::move(tag);
            shared->done.notify_all();
        }
    }).detach();
    {
        std::unique_lock lock(m_shared->mutex);
        // The predicate covers a tag that arrived before the wait began, as well as wake-ups
        // without cause. After 40 ms without a tag, m_reading stays true and a later collect()
        // picks it up.
        m_shared->done.wait_for(lock, kTagWaitMs, [&] { return m_shared->read.has_value(); });
    }
    collect();
    return true;
}

// Does nothing unless a read is pending and its tag has arrived, so it can be called repeatedly.
// Each tag is handed over once.
void Id3TagReader::collect()
{
    if (!m_reading)
        return;
    std::optional<Id3Tag> tag;
    {
        std::lock_guard lock(m_shared->mutex);
        // The exchange empties the shared slot while the lock is held; the panel calls and the
        // callback then run without it.
        tag = std::exchange(m_shared->read, std::nullopt);
    }
    if (!tag)
        return;
    // The state is complete before m_tagRead runs, so the callback finds the new tag and path in
    // place.
    m_reading = false;
    m_tag = std::move(*tag);
    m_path = m_readingPath;
    // Repeat 0 keeps the pages turning until their category is removed, as the next ReadId3Tag
    // does.
    for (const std::string& page : Id3DisplayPages(m_tag))
        m_display.AddPanelMessage(page, 0, kPanelCategoryTrack);
    if (m_tagRead)
        m_tagRead();
}

void Id3TagReader::ClearLocalTags()
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Counts up without starting a read, so a thread still under way finds another generation
        // and its tag is dropped. Pages already queued stay on the panel.
        ++m_shared->generation;
        m_shared->read.reset();
    }
    m_reading = false;
    m_tag = Id3Tag{};
    m_path.clear();
}

void Id3TagReader::ShowLocalTagInfo()
{
    m_prompts.messageBox(Id3InfoText(m_tag));
}

} // namespace velkari
