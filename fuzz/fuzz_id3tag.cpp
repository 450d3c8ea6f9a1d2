// The last 128 bytes of a file as the tag reader sees them.
#include "local/id3tag.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velkari::Id3Block block{};
    std::copy_n(data, std::min(size, block.size()), block.begin());
    const velkari::Id3Tag tag = velkari::ParseId3Block(block);
    velkari::Id3DisplayPages(tag);
    velkari::Id3InfoText(tag);
    return 0;
}
