#include "local/id3tag.h"

#include "platform/prompts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkari {
namespace {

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
static_assert(std::size(kGenres) == 128);

constexpr std::size_t kTextFieldSize = 30;
constexpr std::size_t kYearSize = 4;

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
    const uint8_t* field = block.data() + offset;
    std::size_t end = size;
    while (end > 0 && field[end - 1] == ' ')
        --end;
    std::size_t n = 0;
    while (n < end && field[n] != 0)
        ++n;
    return latin1ToUtf8(field, n);
}

bool isAddress(const std::string& s)
{
    for (const char* scheme : {"http://", "https://", "tcp://"}) {
        if (s.starts_with(scheme))
            return true;
    }
    return false;
}

enum class TailRead
{
    Unopenable,
    NoTag,
    Block
};

// Regular files only: a directory or device "opens" but cannot be played.
TailRead readTail(const std::string& path, Id3Block& block)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return TailRead::Unopenable;
    struct stat st;
    TailRead result = TailRead::NoTag;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = TailRead::Unopenable;
    } else if (st.st_size >= static_cast<off_t>(kId3BlockSize)) {
        off_t at = st.st_size - static_cast<off_t>(kId3BlockSize);
        std::size_t got = 0;
        while (got < kId3BlockSize) {
            ssize_t r =
                ::pread(fd, block.data() + got, kId3BlockSize - got, at + static_cast<off_t>(got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        if (got == kId3BlockSize)
            result = TailRead::Block;
    }
    ::close(fd);
    return result;
}

} // namespace

bool Id3Tag::empty() const
{
    return title.empty() && artist.empty() && album.empty() && year.empty() && comment.empty() &&
           genre.empty();
}

std::string Id3GenreName(int number)
{
    if (number < 0 || number >= static_cast<int>(std::size(kGenres)))
        return {};
    return kGenres[number];
}

Id3Tag ParseId3Block(const Id3Block& block)
{
    Id3Tag tag;
    if (block[0] != 'T' || block[1] != 'A' || block[2] != 'G')
        return tag;
    tag.title = fieldAt(block, 3, kTextFieldSize);
    tag.artist = fieldAt(block, 33, kTextFieldSize);
    tag.album = fieldAt(block, 63, kTextFieldSize);
    tag.year = fieldAt(block, 93, kYearSize);
    tag.comment = fieldAt(block, 97, kTextFieldSize);
    tag.genre = Id3GenreName(block[127]);
    return tag;
}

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
        first += "comment - " + tag.comment;
        commentShown = true;
    }

    std::vector<std::string> pages;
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
        return "No ID3 tag information.";
    std::string text;
    auto add = [&text](const char* label, const std::string& value) {
        if (!value.empty())
            text += label + value + "\n";
    };
    add("artist - ", tag.artist);
    add("album - ", tag.album);
    add("year - ", tag.year);
    add("title - ", tag.title);
    add("genre - ", tag.genre);
    add("comment - ", tag.comment);
    return text;
}

bool Id3TagReader::ReadId3Tag(const std::string& pathOrAddress)
{
    m_display.RemovePanelMessages(kPanelCategoryTrack);
    m_tag = Id3Tag{};
    if (isAddress(pathOrAddress))
        return true;
    Id3Block block{};
    switch (readTail(pathOrAddress, block)) {
    case TailRead::Unopenable:
        return false;
    case TailRead::NoTag:
        return true;
    case TailRead::Block:
        break;
    }
    m_tag = ParseId3Block(block);
    for (const std::string& page : Id3DisplayPages(m_tag))
        m_display.AddPanelMessage(page, 0, kPanelCategoryTrack);
    return true;
}

void Id3TagReader::ShowId3Info(Prompts& prompts) const
{
    prompts.messageBox(Id3InfoText(m_tag));
}

} // namespace velkari
