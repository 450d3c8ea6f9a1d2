/*
 * Turns the bytes of a file name into UTF-8 for display, trying three readings in turn: the bytes
 * as they are, the locale's character set through iconv, then Latin-1. An empty string from the
 * locale step means it gave no reading.
 */
#include "platform/filenametext.h"

#include "platform/utf8.h"

#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace velkari {

namespace {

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
    // iconv counts room down as it writes: 3 bytes in give 16 of room, and with 10 left the text
    // is 6 long.
    out.resize(out.size() - room);
    return out;
}

} // namespace

std::string FileNameText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string decoded = fromLocaleCharacterSet(bytes);
    return decoded.empty() ? Latin1ToUtf8(bytes) : decoded;
}

} // namespace velkari
