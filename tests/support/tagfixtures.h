#pragma once
// Tagged files made at test time: ID3v2 tags written through TagLib in the two forms
// found in libraries today (2.3 with UTF-16 texts, 2.4 with UTF-8), with an optional
// embedded picture; version 1 blocks and a damaged version 2 header made by hand.

#include <string>

namespace velkari::test {

struct TagFields
{
    std::string title, artist, album; // UTF-8
    std::string year, comment, genre;
    std::string track; // "3" or "3/12"
};

enum class Id3v2Form
{
    V23Utf16,
    V24Utf8,
};

// Puts an ID3v2 tag in front of the file's bytes (the file must exist); with a
// picture, it is attached as the front cover. False when TagLib could not save.
bool writeId3v2Tag(const std::string& path, const TagFields& fields, Id3v2Form form,
                   const std::string& picture = {}, const std::string& mime = "image/jpeg");

// A 128-byte version 1 block: Latin-1 texts (UTF-8 in the fields is taken byte for
// byte), zero-padded and cut to their sizes, and a genre number.
std::string id3v1Block(const TagFields& fields, unsigned char genre = 255);

// An ID3v2.3 header that claims a tag far larger than any file, followed by a few
// bytes that are no frame: what a broken tagger leaves in front of the audio.
std::string damagedId3v2Header();

} // namespace velkari::test
