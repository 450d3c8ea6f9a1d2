#pragma once
// UTF-8 checks and the Latin-1 reading of bytes that are not UTF-8, for texts from
// outside (stream titles, file names) that the player shows.

#include <string>
#include <string_view>

namespace velkari {

// True when the bytes are UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsValidUtf8(std::string_view s);
// Each byte as the Latin-1 character it stands for, in UTF-8.
std::string Latin1ToUtf8(std::string_view s);

} // namespace velkari
