#include "playback/icystream.h"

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

void IcyMetadataStripper::feed(std::string_view in, std::string& audio)
{
    if (m_metaint == 0) {
        audio.append(in);
        return;
    }
    while (!in.empty()) {
        if (m_untilMeta > 0) {
            const size_t n = std::min(m_untilMeta, in.size());
            audio.append(in.substr(0, n));
            in.remove_prefix(n);
            m_untilMeta -= n;
            continue;
        }
        if (!m_inMeta) {
            m_metaLeft = static_cast<unsigned char>(in.front()) * size_t{16};
            in.remove_prefix(1);
            m_inMeta = true;
            m_block.clear();
            if (m_metaLeft == 0)
                finishBlock();
            continue;
        }
        const size_t n = std::min(m_metaLeft, in.size());
        m_block.append(in.substr(0, n));
        in.remove_prefix(n);
        m_metaLeft -= n;
        if (m_metaLeft == 0)
            finishBlock();
    }
}

void IcyMetadataStripper::finishBlock()
{
    m_inMeta = false;
    m_untilMeta = m_metaint;
    ++m_blocks;
    // StreamTitle='Artist - Title';StreamUrl='';  (the block is zero-padded)
    const std::string_view block(m_block.data(), std::min(m_block.size(), m_block.find('\0')));
    constexpr std::string_view key = "StreamTitle='";
    const size_t at = block.find(key);
    if (at == std::string_view::npos)
        return;
    const std::string_view value = block.substr(at + key.size());
    size_t end = value.find("';");
    if (end == std::string_view::npos)
        end = value.rfind('\'');
    m_title = std::string(value.substr(0, end));
}

bool IcyReplyHead::looksLikeHead(std::string_view start)
{
    constexpr std::string_view marker = "ICY ";
    const size_t n = std::min(start.size(), marker.size());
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
        if (lineNo++ == 0) {
            // "ICY 200 OK"
            std::string_view code = trim(line.substr(std::min<size_t>(4, line.size())));
            code = code.substr(0, code.find(' '));
            std::from_chars(code.data(), code.data() + code.size(), m_status);
            continue;
        }
        if (auto v = ParseMetaintHeader(line))
            m_metaint = v;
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
    if (ec != std::errc{} || ptr != value.data() + value.size() || v == 0 || v > (1u << 24))
        return std::nullopt;
    return v;
}

} // namespace velkari
