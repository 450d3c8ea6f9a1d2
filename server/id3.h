#pragma once
// Title, artist and album of an MPEG audio file: from an ID3 version 2 tag at the
// start (versions 2.2 to 2.4) and, for what it lacks, from a version 1 tag at the
// end. Texts come back in Latin-1, the single-byte code page the player shows;
// characters outside it become '?'.

#include <filesystem>
#include <span>
#include <string>

namespace velkari::server {

struct Tags
{
    std::string title, artist, album;
};

Tags readTags(const std::filesystem::path& file);
// The parsers on their own, for bytes already read.
Tags parseId3v2(std::span<const unsigned char> head);
Tags parseId3v1(std::span<const unsigned char> tail);

} // namespace velkari::server
