#pragma once
// Reading helpers shared by the server message parsers.

#include "wire/bytes.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace velkari {

// All bytes left, used up to the first zero byte.
inline std::string restText(ByteReader& in)
{
    auto rest = in.rest();
    auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
    std::string s(rest.begin(), end);
    in.skip(rest.size());
    return s;
}

// Where reading goes on after a station name longer than its limit.
enum class AfterLongName
{
    InsideIt, // maxChars + 1 bytes after its start, as the station list's layout has it
    AfterIt,  // after its terminator, where the fields that follow it are
};

// A station name: a text of at most maxChars characters. A longer one is cut
// and reading goes on where resume says; tooLong tells the caller to report it.
// A name without a terminator ends with the payload.
inline std::string readStationName(ByteReader& in, std::size_t maxChars, bool& tooLong,
                                   AfterLongName resume = AfterLongName::InsideIt)
{
    auto rest = in.rest();
    auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
    std::size_t len = static_cast<std::size_t>(end - rest.begin());
    tooLong = len > maxChars;
    std::string name(rest.begin(),
                     rest.begin() + static_cast<std::ptrdiff_t>(std::min(len, maxChars)));
    const std::size_t used = tooLong && resume == AfterLongName::InsideIt ? maxChars : len;
    in.skip(std::min(rest.size(), used + 1));
    return name;
}

} // namespace velkari
