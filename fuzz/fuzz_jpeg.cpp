// The JPEG reader on downloaded bytes: any answer must decode or fail cleanly.
#include "display/jpegfile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 24024)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    std::vector<velkari::PictureAlert> alerts;
    auto picture = velkari::JpegStream(file, alerts);
    std::fclose(file);
    if (picture && picture->rgb.size() != size_t(picture->width) * picture->height * 3)
        __builtin_trap();
    return 0;
}
