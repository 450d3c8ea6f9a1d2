/*
 * Pulls title, artist and album out of raw ID3 bytes and hands them back as Latin-1. readTags()
 * does the file reading: it gives the bytes at the front to parseId3v2(), then fills whatever
 * stayed empty from the last 128 bytes through parseId3v1(). Both parsers work on a span alone and
 * answer malformed input with empty fields, or with those found before the damage, and not with an
 * error.
 */
#include "id3.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

namespace velkari::server {

namespace {

// Bounds the buffer readTags() allocates, since the size comes from the file; frames beyond the
// first 1 MiB are not seen.
constexpr std::size_t kMaxTagBytes = 1 << 20;

void appendLatin1(std::string& out, uint32_t cp)
{
    out.push_back(cp < 256 ? static_cast<char>(cp) : '?');
}

std::string fromUtf8(std::span<const unsigned char> b)
{
    std::string out;
    std::size_t i = 0;
    while (i < b.size()) {
        const unsigned char c = b[i];
        const int extra = c < 0x80         ? 0
                          : (c >> 5) == 6  ? 1
                          : (c >> 4) == 14 ? 2
                          : (c >> 3) == 30 ? 3
                                           : -1;
        // Keeps the lead byte's payload bits: for 0xC3 0xA9 extra is 1, so 0xC3 & 0x1F is 3, and 3
        // << 6 | 0x29 gives 0xE9.
        uint32_t cp = extra <= 0 ? c : c & (0x3F >> extra);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < b.size();
        for (int k = 1; ok && k <= extra; ++k) {
            ok = (b[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        if (!ok) {
            // Steps over one byte, so decoding picks up again at the next valid lead byte.
            out.push_back('?');
            ++i;
            continue;
        }
        appendLatin1(out, cp);
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

std::string fromUtf16(std::span<const unsigned char> b, bool bigEndian)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t u = bigEndian ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
            // With the loop's own step this passes all four bytes, so the pair yields one '?' and
            // not two.
            i += 2; // a surrogate pair: far outside Latin-1
            out.push_back('?');
            continue;
        }
        appendLatin1(out, u);
    }
    return out;
}

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    // Cutting at the first NUL keeps the first of several values: Jazz, NUL, Blues gives Jazz.
    std::size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    std::size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

// A text frame's body: an encoding byte, then the text (the first of several).
std::string frameText(std::span<const unsigned char> body)
{
    if (body.empty())
        return {};
    const unsigned char enc = body[0];
    auto text = body.subspan(1);
    switch (enc) {
    case 0:
        return trimmed(std::string(text.begin(), text.end()));
    case 3:
        return trimmed(fromUtf8(text));
    case 1: {
        // Without a byte order mark the text is read as little-endian.
        bool big = false;
        if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF) {
            big = true;
            text = text.subspan(2);
        } else if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
            text = text.subspan(2);
        }
        return trimmed(fromUtf16(text, big));
    }
    case 2:
        return trimmed(fromUtf16(text, true));
    default:
        return {};
    }
}

// Seven bits per byte, the top bit ignored: 00 00 02 01 is 2 * 128 + 1 = 257. The result stays
// below 2^28, so adding the header's 10 cannot overflow.
uint32_t syncsafe(const unsigned char* p)
{
    return (p[0] & 0x7F) << 21 | (p[1] & 0x7F) << 14 | (p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

} // namespace

Tags parseId3v2(std::span<const unsigned char> head)
{
    Tags tags;
    if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return tags;
    const int version = head[3];
    const unsigned char flags = head[5];
    if (version < 2 || version > 4)
        return tags;
    std::size_t end = std::min<std::size_t>(head.size(), 10 + syncsafe(&head[6]));
    std::vector<unsigned char> data(head.begin() + 10, head.begin() + static_cast<long>(end));
    if (flags & 0x80) { // whole-tag unsynchronisation: FF 00 stands for FF
        std::vector<unsigned char> plain;
        for (std::size_t i = 0; i < data.size(); ++i) {
            plain.push_back(data[i]);
            if (data[i] == 0xFF && i + 1 < data.size() && data[i + 1] == 0)
                ++i;
        }
        data.swap(plain);
    }
    std::size_t pos = 0;
    if (version >= 3 && (flags & 0x40) && data.size() >= 4) { // extended header
        // Version 2.4 counts the four size bytes in the extended header's size, version 2.3 does
        // not: a stored 6 there means 10 bytes to skip.
        uint32_t size = version == 4 ? syncsafe(data.data())
                                     : (data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3]) + 4;
        pos = std::min<std::size_t>(data.size(), size);
    }
    // Version 2.2 frames have a three-letter id, a three-byte size and no flags; later ones have
    // four, four and two flag bytes.
    const std::size_t idLen = version == 2 ? 3 : 4;
    const std::size_t headerLen = version == 2 ? 6 : 10;
    while (pos + headerLen <= data.size()) {
        const unsigned char* h = data.data() + pos;
        if (h[0] == 0)
            break; // padding
        std::string id(reinterpret_cast<const char*>(h), idLen);
        std::size_t size =
            version == 2   ? (h[3] << 16 | h[4] << 8 | h[5])
            : version == 4 ? syncsafe(h + 4)
                           : (static_cast<uint32_t>(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7]);
        pos += headerLen;
        // The loop condition keeps pos within data, so the subtraction cannot wrap. A frame that
        // runs past the end stops the walk and keeps the fields already found.
        if (size > data.size() - pos)
            break;
        auto body = std::span<const unsigned char>(data).subspan(pos, size);
        // The flag bits differ by version: compression and encryption are 0x80 and 0x40 in 2.3 but
        // 0x08 and 0x04 in 2.4. A 2.2 header ends before h[9], hence the version test first.
        const bool compressedOrEncrypted = version >= 3 && (h[9] & (version == 4 ? 0x0C : 0xC0));
        if (!compressedOrEncrypted) {
            if (id == "TIT2" || id == "TT2")
                tags.title = frameText(body);
            else if (id == "TPE1" || id == "TP1")
                tags.artist = frameText(body);
            else if (id == "TALB" || id == "TAL")
                tags.album = frameText(body);
        }
        pos += size;
    }
    return tags;
}

Tags parseId3v1(std::span<const unsigned char> tail)
{
    Tags tags;
    if (tail.size() < 128)
        return tags;
    auto t = tail.subspan(tail.size() - 128);
    if (t[0] != 'T' || t[1] != 'A' || t[2] != 'G')
        return tags;
    // Fields are a fixed 30 bytes, padded with NULs or spaces that trimmed() removes.
    auto field = [&](std::size_t at) {
        return trimmed(std::string(reinterpret_cast<const char*>(t.data() + at), 30));
    };
    tags.title = field(3);
    tags.artist = field(33);
    tags.album = field(63);
    return tags;
}

Tags readTags(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    unsigned char header[10] = {};
    in.read(reinterpret_cast<char*>(header), 10);
    Tags tags;
    if (in.gcount() == 10 && header[0] == 'I' && header[1] == 'D' && header[2] == '3') {
        std::size_t size = std::min<std::size_t>(kMaxTagBytes, syncsafe(header + 6));
        std::vector<unsigned char> head(10 + size);
        std::copy(header, header + 10, head.begin());
        in.read(reinterpret_cast<char*>(head.data() + 10), static_cast<std::streamsize>(size));
        // A file shorter than its tag claims fills only part of the buffer; the cut keeps the zero
        // filler out of the parse.
        head.resize(10 + static_cast<std::size_t>(in.gcount()));
        tags = parseId3v2(head);
    }
    if (tags.title.empty() || tags.artist.empty() || tags.album.empty()) {
        // A short read above leaves the stream failed, and seekg() would then do nothing.
        in.clear();
        in.seekg(0, std::ios::end);
        if (in.tellg() >= 128) {
            in.seekg(-128, std::ios::end);
            unsigned char tail[128];
            in.read(reinterpret_cast<char*>(tail), 128);
            if (in.gcount() == 128) {
                Tags v1 = parseId3v1(tail);
                if (tags.title.empty())
                    tags.title = v1.title;
                if (tags.artist.empty())
                    tags.artist = v1.artist;
                if (tags.album.empty())
                    tags.album = v1.album;
            }
        }
    }
    return tags;
}

} // namespace velkari::server
