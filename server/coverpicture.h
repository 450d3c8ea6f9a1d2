#pragma once
// A tag's picture made into the cover the player shows: JPEG and PNG pictures
// are decoded (a large JPEG shrunk while it is read), the middle square is
// scaled to the cover's side and encoded as a JPEG under the player's picture
// size limit. Other formats (GIF, BMP, WebP) are not read: no cover, and the
// reason says which format it was.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkari::server {

inline constexpr int kCoverSide = 47;

// Rows of RGB bytes, top first.
struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 3

    bool empty() const { return width <= 0 || height <= 0; }
};

// At least minSide on the shorter side where the picture is that large; empty
// (with the reason) when it cannot be read.
RgbImage decodePicture(std::string_view picture, int minSide, std::string& why);
// The image scaled to width x height: each pixel the average of the source area
// it covers when shrinking, interpolated between neighbours when growing.
RgbImage scaled(const RgbImage& image, int width, int height);
// Empty when the encoder fails.
std::string encodeJpeg(const RgbImage& image, int quality);

// The picture as the player shows a cover. Empty when the picture cannot be
// made one; then `why`, when given, says why.
std::string playerCover(std::string_view picture, std::string* why = nullptr);

} // namespace velkari::server
