/*
 * Takes a radio stream apart. IcyReplyHead collects the head of the reply, reads the status, the
 * metadata interval and the station's name from it and keeps the bytes behind it;
 * IcyMetadataStripper parts the audio from the title blocks that recur at such an interval. Both
 * keep their place between calls to feed(), so chunks may be cut anywhere. Names and titles pass
 * through IcyTextToUtf8.
 */
#include "playback/icystream.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velkari {

namespace {

constexpr size_t MaxHead = 16 * 1024;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<IcyTitleMark> IcyMetadataStripper::feed(std::string_view in, std::string& audio)
{
    std::vector<IcyTitleMark> marks;
    if (m_metaint == 0) {
        audio.append(in);
        return marks;
    }
    const size_t start = audio.size();
    // A mark's offset counts from the first byte this call appended, not from the start of audio:
    // with 500 bytes there before the call and 300 added since, a new title is marked at 300.
    auto finish = [&] {
        if (finishBlock())
            marks.push_back({audio.size() - start, m_title});
    };
    while (!in.empty()) {
        if (m_untilMeta > 0) {
            const size_t n = std::min(m_untilMeta, in.size());
            audio.append(in.substr(0, n));
            in.remove_prefix(n);
            m_untilMeta -= n;
            continue;
        }
        if (!m_inMeta) {
            // The length byte counts units of 16: 2 announces 32 bytes, 255 the longest block of
            // 4080. A 0 is an empty block, finished at once because no byte of it will follow.
            m_metaLeft = static_cast<unsigned char>(in.front()) * size_t{16};
            in.remove_prefix(1);
            m_inMeta = true;
            m_block.clear();
            if (m_metaLeft == 0)
                finish();
            continue;
        }
        const size_t n = std::min(m_metaLeft, in.size());
        m_block.append(in.substr(0, n));
        in.remove_prefix(n);
        m_metaLeft -= n;
        if (m_metaLeft == 0)
            finish();
    }
    return marks;
}

// Starts the count to the next block whatever this one held, and returns true only when the title
// changed.
bool IcyMetadataStripper::finishBlock()
{
    m_inMeta = false;
    m_untilMeta = m_metaint;
    ++m_blocks;
    // StreamTitle='Artist - Title';StreamUrl='';  (the block is zero-padded)
    const std::string_view block(m_block.data(), std::min(m_block.size(), m_block.find('\0')));
    constexpr std::string_view key = "StreamTitle='";
    const size_t at = block.find(key);
    if (at == std::string_view::npos)
        return false;
    const std::string_view value = block.substr(at + key.size());
    // Looking for the quote together with its semicolon keeps apostrophes: "Don't Stop';" ends
    // after Stop. Without that pair the last quote ends the title, and without any quote the whole
    // rest is taken.
    size_t end = value.find("';");
    if (end == std::string_view::npos)
        end = value.rfind('\'');
    std::string title = IcyTextToUtf8(value.substr(0, end));
    // m_hasTitle tells an empty first title, which is reported, from having had none yet.
    if (m_hasTitle && title == m_title)
        return false;
    m_hasTitle = true;
    m_title = std::move(title);
    return true;
}

bool IcyReplyHead::looksLikeHead(std::string_view start)
{
    constexpr std::string_view marker = "ICY ";
    const size_t n = std::min(start.size(), marker.size());
    // A start shorter than the marker is compared as far as it goes: "IC" gives true, an empty one
    // false.
    return n > 0 && start.substr(0, n) == marker.substr(0, n);
}

IcyReplyHead::State IcyReplyHead::feed(std::string_view in)
{
    if (m_state != State::NeedMore) {
        m_rest.append(in);
        return m_state;
    }
    const size_t before = m_head.size();
    m_head.append(in);
    // The terminator may straddle the previous chunk.
    const size_t from = before >= 3 ? before - 3 : 0;
    // With 100 bytes held before this chunk the search starts at 97, where the first three bytes
    // of a terminator may lie.
    size_t end = m_head.find("\r\n\r\n", from);
    size_t termLen = 4;
    if (end == std::string::npos) {
        end = m_head.find("\n\n", from > 0 ? from + 1 : 0);
        termLen = 2;
    }
    if (end == std::string::npos) {
        if (m_head.size() > MaxHead)
            m_state = State::Failed;
        return m_state;
    }
    // One large chunk can bring the terminator along with an oversized head, which the size check
    // above does not see.
    if (end > MaxHead)
        return m_state = State::Failed;
    m_rest = m_head.substr(end + termLen);
    m_head.resize(end);

    std::string_view head = m_head;
    size_t lineNo = 0;
    while (!head.empty()) {
        const size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        head = nl == std::string_view::npos ? std::string_view{} : head.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The first four characters are skipped and the text up to the next space is the code,
        // here 200. The min() keeps substr from throwing on a shorter line.
        if (lineNo++ == 0) {
            // "ICY 200 OK"
            std::string_view code = trim(line.substr(std::min<size_t>(4, line.size())));
            code = code.substr(0, code.find(' '));
            std::from_chars(code.data(), code.data() + code.size(), m_status);
            continue;
        }
        if (auto v = ParseMetaintHeader(line))
            m_metaint = v;
        else if (auto n = ParseNameHeader(line))
            m_name = *n;
    }
    m_state = m_status == 200 ? State::Complete : State::Failed;
    return m_state;
}

std::optional<size_t> ParseMetaintHeader(std::string_view line)
{
    constexpr std::string_view name = "icy-metaint:";
    if (!startsWithNoCase(line, name))
        return std::nullopt;
    const std::string_view value = trim(line.substr(name.size()));
    size_t v = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The number must fill the whole value: 16000 passes; 16000x, 0 and anything over 16777216 do
    // not. To the stripper an interval of 0 means a stream without metadata.
    if (ec != std::errc{} || ptr != value.data() + value.size() || v == 0 || v > (1u << 24))
        return std::nullopt;
    return v;
}

std::optional<std::string> ParseNameHeader(std::string_view line)
{
    constexpr std::string_view name = "icy-name:";
    if (!startsWithNoCase(line, name))
        return std::nullopt;
    return IcyTextToUtf8(line.substr(name.size()));
}

std::string IcyTextToUtf8(std::string_view text)
{
    // A lone byte 0xE9 is not valid UTF-8, so such text is converted from Latin-1.
    std::string out = IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so this cannot break one.
        if (b < 0x20 || b == 0x7F)
            c = ' ';
    }
    return std::string(trim(out));
}

} // namespace velkari
