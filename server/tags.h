#pragma once
// What the library scanner takes from an MPEG audio file, read through TagLib: title,
// artist, album and track number (from the ID3v2 tag, gaps filled from ID3v1), and
// the attached picture, which becomes the track's cover when no picture file lies
// beside it. Texts come back in UTF-8, as the tag has them.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace velkari::server {

struct Tags
{
    std::string title, artist, album;
    int trackNumber = 0; // 0: none
    std::string picture; // the front cover's bytes (else the first picture); may be empty
};

// An unreadable file gives empty tags.
Tags readTags(const std::filesystem::path& file);
// The same for a whole file already in memory.
Tags parseTags(std::span<const unsigned char> file);

} // namespace velkari::server
