#pragma once
// Writes JPEG fixtures in memory with libjpeg, so tests need no sample files.

#include <QImage>
#include <cstdint>
#include <vector>

namespace velkari::test {

struct JpegOptions
{
    int quality = 90;
    bool grey = false;
    bool progressive = false;
};

std::vector<uint8_t> writeJpeg(const QImage& image, JpegOptions options = {});

// Rewrites the frame header's declared size (the picture data stays as it is).
void patchJpegSize(std::vector<uint8_t>& jpeg, int width, int height);

} // namespace velkari::test
