#include "platform/filenametext.h"

#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace velkari {

namespace {

bool isUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
        const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

std::string fromLatin1(std::string_view s)
{
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Empty when the locale's character set is UTF-8 or cannot read the bytes.
std::string fromLocaleCharacterSet(std::string_view s)
{
    const char* set = nl_langinfo(CODESET);
    if (set == nullptr || std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "ANSI_X3.4-1968") == 0)
        return {};
    iconv_t cd = iconv_open("UTF-8", set);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in(s), out(s.size() * 4 + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size(), room = out.size();
    const bool whole = iconv(cd, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!whole)
        return {};
    out.resize(out.size() - room);
    return out;
}

} // namespace

std::string FileNameText(std::string_view bytes)
{
    if (isUtf8(bytes))
        return std::string(bytes);
    std::string decoded = fromLocaleCharacterSet(bytes);
    return decoded.empty() ? fromLatin1(bytes) : decoded;
}

} // namespace velkari
