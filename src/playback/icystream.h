#pragma once
// Reading an ICY (shoutcast-style) stream: the reply head some servers send inside
// the body ("ICY 200 OK" ...) and the metadata blocks interleaved every icy-metaint
// bytes of audio. libmpg123's feed mode knows neither, so both are taken out here
// before a byte reaches the decoder.
// Pure byte logic; not thread-safe, one object per stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkari {

// A new StreamTitle and where in the audio it begins: `offset` audio bytes into the
// output of the feed() call that found it.
struct IcyTitleMark
{
    size_t offset = 0;
    std::string title; // UTF-8
};

// Removes the metadata blocks: after every `metaint` audio bytes comes one length
// byte L and then 16 * L bytes of metadata. A metaint of 0 passes everything.
class IcyMetadataStripper
{
public:
    explicit IcyMetadataStripper(size_t metaint = 0) : m_metaint(metaint), m_untilMeta(metaint) {}

    // Appends the audio bytes of `in` to `audio`. Chunks may split anywhere.
    // Returns the titles that changed in this chunk, in stream order; a block that
    // repeats the current title (some servers send every block in full) is no change.
    std::vector<IcyTitleMark> feed(std::string_view in, std::string& audio);

    // The StreamTitle of the last complete metadata block that carried one (UTF-8).
    const std::string& streamTitle() const { return m_title; }
    // How many metadata blocks (including empty ones) have been taken out.
    size_t blocks() const { return m_blocks; }

private:
    // True when the block carried a StreamTitle other than the current one.
    bool finishBlock();

    size_t m_metaint;
    size_t m_untilMeta;    // audio bytes left before the next length byte
    size_t m_metaLeft = 0; // metadata bytes left in the current block
    bool m_inMeta = false; // between the length byte and the block's end
    std::string m_block;
    std::string m_title;
    bool m_hasTitle = false;
    size_t m_blocks = 0;
};

// The head of a reply that came in the body: "ICY 200 OK\r\n" ... "\r\n\r\n".
class IcyReplyHead
{
public:
    enum class State
    {
        NeedMore,
        Complete,
        Failed
    };

    // Collects bytes until the head is complete; afterwards `rest()` holds the body
    // bytes that arrived with it. A head longer than 16 KiB, or a status other than
    // 200, fails.
    State feed(std::string_view in);

    int status() const { return m_status; }
    std::optional<size_t> metaint() const { return m_metaint; }
    // The head's icy-name line (UTF-8); empty when it had none.
    const std::string& name() const { return m_name; }
    const std::string& rest() const { return m_rest; }

    // True when `start` begins like a reply head (enough bytes to tell, or all there are).
    static bool looksLikeHead(std::string_view start);

private:
    std::string m_head;
    std::string m_rest;
    int m_status = 0;
    std::optional<size_t> m_metaint;
    std::string m_name;
    State m_state = State::NeedMore;
};

// The value of an "icy-metaint" header line, or nothing for any other line.
std::optional<size_t> ParseMetaintHeader(std::string_view line);
// The value of an "icy-name" header line in UTF-8, or nothing for any other line.
std::optional<std::string> ParseNameHeader(std::string_view line);

// Stream texts come in whatever the broadcaster's tool wrote: UTF-8 stays as it is,
// anything that is not valid UTF-8 is taken as Latin-1. Control characters become
// spaces and the ends are trimmed, so a text never breaks a line on the face.
std::string IcyTextToUtf8(std::string_view text);

} // namespace velkari
