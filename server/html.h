#pragma once
// Everything the web pages show from the library or the store goes through
// escape(): names, titles and reviews are written by users and tag editors.

#include <string>
#include <string_view>

namespace velkari::server {

std::string escape(std::string_view text);
// Latin-1 bytes (the service's texts) as UTF-8 (the pages' charset), escaped.
std::string escapeLatin1(std::string_view text);

} // namespace velkari::server
