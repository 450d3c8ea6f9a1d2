/*
 * Replaces the five characters that carry meaning in HTML text and quoted attributes with
 * entities; for Latin-1 input it also re-encodes the high bytes as UTF-8, so the caller must pick
 * the function by the charset its text is in.
 */
#include "html.h"

namespace velkari::server {

namespace {

void escapeOne(std::string& out, char c)
{
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\'':
        out += "&#39;";
        break;
    default:
        out.push_back(c);
        break;
    }
}

} // namespace

std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        escapeOne(out, c);
    return out;
}

std::string escapeLatin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            escapeOne(out, ch);
        } else {
            // Code points 0x80 to 0xFF take two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace velkari::server
