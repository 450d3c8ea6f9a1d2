/*
 * Checks, repairs, converts and shortens text that should be UTF-8. sequenceAt alone decides what
 * is well formed, and isUtf8 and validUtf8 walk the text by the lengths it returns. wireText
 * repairs its input through validUtf8 first, then reduces it to one Latin-1 byte per character.
 * utf8Prefix stands apart and looks only at continuation bytes.
 */
#include "texts.h"

#include <algorithm>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace velkari::server {

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t sequenceAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code that needs n bytes, indexed by n. C0 AF decodes to 0x2F, below 0x80, so it
    // is refused.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0; // overlong, beyond Unicode, or a surrogate
    return n;
}

// Only for bytes from 0x80 up, which is what sequenceAt refuses: E9 becomes C3 A9.
void appendLatin1(std::string& out, unsigned char c)
{
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// Made once per thread: a transliterator is costly to build and not to be
// shared between threads.
icu::Transliterator* latinizer()
{
    // A failed build leaves null for the rest of the thread, and wireText then writes '?' instead.
    // The filters keep characters up to U+00FF as they are.
    thread_local std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode error = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "[^\\u0000-\\u00FF] Any-Latin; [^\\u0000-\\u00FF] Latin-ASCII", UTRANS_FORWARD, error));
        return U_SUCCESS(error) ? std::move(made) : nullptr;
    }();
    return t.get();
}

} // namespace

bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceAt(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Only the bytes that fail are read as Latin-1; valid sequences around them are kept.
std::string validUtf8(std::string_view text)
{
    if (isUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceAt(text, i);
        if (n == 0) {
            appendLatin1(out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string wireText(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0; }))
        return std::string(text); // ASCII, the most of them
    const std::string utf8 = validUtf8(text);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
    bool beyondLatin1 = false;
    // Looks at UTF-16 units, which is enough: surrogates are above 0xFF too.
    for (int32_t i = 0; i < u.length() && !beyondLatin1; ++i)
        beyondLatin1 = u.charAt(i) > 0xFF;
    if (beyondLatin1)
        if (icu::Transliterator* t = latinizer())
            t->transliterate(u);
    std::string out;
    out.reserve(static_cast<std::size_t>(u.length()));
    // Steps by whole code points, so a character held as a surrogate pair gives one '?', not two.
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return out;
}

std::string utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // text[end] is the first byte left out. While it continues a character, the cut moves back to
    // that character's start: 61 C3 A9 with a limit of 2 gives 61 alone.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

} // namespace velkari::server
