#pragma once
// Everything the web pages show from the library or the store goes through
// escape(): names, titles and reviews are written by users and tag editors.

#include <string>
#include <string_view>

namespace velkari::server {

std::string escape(std::string_view text);
// A stored text (UTF-8; bytes that are not, from an older store, taken as
// Latin-1) escaped for a page, whose charset is UTF-8.
std::string escapeText(std::string_view text);

} // namespace velkari::server
