#pragma once
// The JPEG reader: decodes a baseline or progressive JPEG file into 24-bit RGB with
// the IJG decompression interface. Pictures come from the network, so the reader
// refuses what would not fit in memory and never prints to stderr.
// Safe to call on any thread; it keeps no state between calls.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

struct DecodedPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes, rows top-down, R G B
};

// Texts a failed decode shows the user, in the order they arose. The caller shows
// them (on the user-interface thread).
struct PictureAlert
{
    std::string caption; // empty for a plain message box
    std::string text;
};

// Largest picture the reader accepts; a bigger one is treated as not fitting in
// memory. Our targets are at most a few hundred pixels wide and a downloaded
// picture is at most 24024 bytes, so this only stops hostile headers.
inline constexpr uint64_t kMaxPicturePixels = 4u * 1024 * 1024;

// Decodes the file at path. On failure returns nothing and appends the alert.
std::optional<DecodedPicture> JpegFile(const std::string& path, std::vector<PictureAlert>& alerts);

// The same from an open stream (the file stays open; the caller closes it).
std::optional<DecodedPicture> JpegStream(std::FILE* file, std::vector<PictureAlert>& alerts);

} // namespace velkari
