#pragma once
// Reading helpers shared by the server message parsers.

#include "platform/bytes.h"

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

// A station name: a text of at most maxChars characters. A longer one is cut
// and reading goes on maxChars + 1 bytes after its start, inside the name, as
// the server's layout expects; tooLong tells the caller to report it. A name
// without a terminator ends with the payload.
inline std::string readStationName(ByteReader& in, std::size_t maxChars, bool& tooLong)
{
    auto rest = in.rest();
    auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
    std::size_t len = static_cast<std::size_t>(end - rest.begin());
    tooLong = len > maxChars;
    std::string name(rest.begin(),
                     rest.begin() + static_cast<std::ptrdiff_t>(std::min(len, maxChars)));
    in.skip(std::min(rest.size(), (tooLong ? maxChars : len) + 1));
    return name;
}

} // namespace velkari
