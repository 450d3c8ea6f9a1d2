#pragma once
// A local file's tag: ID3 version 2 at the start of an MPEG audio file (read through
// TagLib) or, when there is none, the version 1 128-byte block at its end; the two
// message area pages made from it, and the tag reader that playback control runs
// before every local file or playlist entry.

#include "ports/listenerports.h"
#include "ports/playbackports.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velkari {

class Prompts;

// Texts are UTF-8: a version 1 tag's bytes are taken as Latin-1, a version 2 tag's
// texts are decoded from whichever encoding the tag names.
struct Id3Tag
{
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
    std::string genre;
    // ReplayGain in dB and as peak amplitudes (1.0 full scale), when the file has it.
    std::optional<double> trackGain, albumGain, trackPeak, albumPeak;
    // The embedded picture's bytes (JPEG or PNG), empty when there is none.
    std::string cover;

    // No text field is set (gains and pictures are not shown on the pages).
    bool empty() const;
    bool operator==(const Id3Tag&) const = default;
};

inline constexpr std::size_t kId3BlockSize = 128;
using Id3Block = std::array<uint8_t, kId3BlockSize>;

// The genre name of a tag's genre byte; empty for 128 and above.
std::string Id3GenreName(int number);

// Decodes a block; a block that does not start with "TAG" gives the empty tag.
Id3Tag ParseId3Block(const Id3Block& block);

// The ReplayGain an MPEG encoder's info tag (LAME's, in the first frame) carries: the
// radio (track) gain in dB and the peak (1.0 full scale); nothing where it has none.
struct LameGain
{
    std::optional<double> gain, peak;
};
LameGain ParseLameGain(std::span<const uint8_t> firstFrame);

// The tag of a local regular file, chosen as ReadId3Tag chooses it; nullopt when it
// cannot be opened as one. Safe on any thread.
std::optional<Id3Tag> ReadLocalFileTag(const std::string& path);

// The message area pages for a tag: the first page (artist, album with year,
// title, then genre and comment while fewer than three lines are shown) and, when
// something is left over, a second page with the genre and comment. An empty tag
// gives no page.
// The tag of a whole file's bytes, chosen as ReadId3Tag chooses it: the ID3v2 tag
// when it gives any field (it wins over a version 1 tag), else the version 1 block.
Id3Tag ParseTaggedFile(std::span<const uint8_t> bytes);

std::vector<std::string> Id3DisplayPages(const Id3Tag& tag);

// The text of the tag information box: every non-empty field with its label.
std::string Id3InfoText(const Id3Tag& tag);

// Holds the tag of the last input handed to ReadId3Tag (empty when it had none, or
// while it is being read). Used on the user-interface thread; the reading happens
// on a thread of its own.
class Id3TagReader final : public TagStep, public LocalTagInfo
{
public:
    Id3TagReader(DisplayPort& display, Prompts& prompts);
    // A read still out is left to end on its own; its tag goes nowhere.
    ~Id3TagReader() override;
    Id3TagReader(const Id3TagReader&) = delete;
    Id3TagReader& operator=(const Id3TagReader&) = delete;

    // Withdraws the previous track's pages and, for a local file, reads its tag off
    // this thread. A read done within a few tens of milliseconds has its pages
    // queued before this returns; a slower one, by the collect() that finds it done.
    // Addresses (http, https, tcp) have no tag and always may play; a local file
    // that cannot be opened as a regular file may not.
    bool ReadId3Tag(const std::string& pathOrAddress) override;
    // On the window's tick: takes a tag that has been read.
    void collect();
    // A read is out: the tick must come back for it.
    bool reading() const { return m_reading; }

    // Shows the last tag read in a message box.
    void ShowLocalTagInfo() override;

    const Id3Tag& tag() const { return m_tag; }
    // The path whose tag tag() is; empty for an address or none.
    const std::string& taggedPath() const { return m_path; }
    // Told each time a local file's tag has been taken (its pages are queued).
    void onTagRead(std::function<void()> listener) { m_tagRead = std::move(listener); }
    // Leaving the service forgets the local file's tag, and one still being read.
    void ClearLocalTags() override;

private:
    struct Shared;
    DisplayPort& m_display;
    Prompts& m_prompts;
    Id3Tag m_tag;
    std::string m_path;
    std::string m_readingPath;
    std::function<void()> m_tagRead;
    bool m_reading = false;
    std::shared_ptr<Shared> m_shared;
};

} // namespace velkari
