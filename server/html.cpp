/*
 * Replaces the five characters that have a meaning in HTML by entities, one byte at a time, so
 * multi-byte UTF-8 passes through unchanged.
 */
#include "html.h"

#include "texts.h"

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

std::string escapeText(std::string_view text)
{
    // Made valid first, since escape() copies all other bytes as they are.
    return escape(validUtf8(text));
}

} // namespace velkari::server
