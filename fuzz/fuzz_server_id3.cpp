// velkari-server's tag reader on arbitrary bytes, as the head and as the tail of
// a file.

#include "id3.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const unsigned char> bytes(data, size);
    velkari::server::parseId3v2(bytes);
    velkari::server::parseId3v1(bytes);
    return 0;
}
