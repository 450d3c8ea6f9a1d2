/*
 * Two byte-by-byte checks on text, both true for empty text: one admits a fixed set of characters,
 * the other refuses bytes below 32.
 */
#include "formtext.h"

#include <algorithm>
#include <cctype>

namespace velkari::server {

bool allowedFormText(std::string_view text)
{
    static const std::string_view punctuation = ",.()$!-=+*'\"@_?";
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\n' || c == ' ' || std::isalnum(static_cast<unsigned char>(c)) ||
               punctuation.find(c) != std::string_view::npos;
    });
}

bool printableText(std::string_view text, bool allowLineBreaks)
{
    return std::all_of(text.begin(), text.end(), [&](char ch) {
        // Unsigned, so that bytes from 128 up, as in UTF-8 sequences, do not compare as negative.
        unsigned char c = static_cast<unsigned char>(ch);
        return c >= 32 || (allowLineBreaks && (c == '\n' || c == '\r'));
    });
}

} // namespace velkari::server
