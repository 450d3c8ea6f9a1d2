/*
 * Validates UTF-8 by stepping over one whole sequence at a time, and separately re-encodes Latin-1
 * bytes as UTF-8.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace velkari {

namespace {

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8SequenceLength(std::string_view s)
{
    // Needs a non-empty view; the loop in IsValidUtf8 sees to that.
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80)
        return 1;
    size_t n;
    uint32_t cp;
    // C0 and C1 could only begin overlong forms, so they end in the 0 branch and two-byte results
    // need no check below.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // ED A0 80, for one, decodes to 0xD800, a surrogate, and is refused.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

} // namespace

bool IsValidUtf8(std::string_view s)
{
    while (!s.empty()) {
        const size_t n = utf8SequenceLength(s);
        if (n == 0)
            return false;
        s.remove_prefix(n);
    }
    // Empty input also counts as valid.
    return true;
}

std::string Latin1ToUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size() * 2);
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // 0xE9 becomes C3 A9: top two bits in the first byte, low six in the second.
            out += char(0xC0 | (b >> 6));
            out += char(0x80 | (b & 0x3F));
        }
    }
    return out;
}

} // namespace velkari
