#pragma once
// File names are bytes: the name a file was given on another system (or by an old
// program) may not be UTF-8, which every text of the player is. What is shown of
// such a name is decoded here; the bytes themselves stay as they are, so the file
// still opens.

#include <string>
#include <string_view>

namespace velkari {

// The name as UTF-8: valid UTF-8 as it is; otherwise decoded as the locale's
// character set would read it (when the locale's is not UTF-8), else as Latin-1.
std::string FileNameText(std::string_view bytes);

} // namespace velkari
