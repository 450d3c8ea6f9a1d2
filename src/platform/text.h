#pragma once
// Small text helpers the forms, the commands and the requests share.

#include <string>

namespace velkari {

// Drops every carriage return, so CR LF line breaks pass as line feeds.
inline std::string withoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

} // namespace velkari
