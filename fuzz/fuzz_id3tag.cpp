// A local file as the tag step reads it: the whole bytes through TagLib (the ID3v2
// tag winning over ID3v1), the last 128 bytes through the version 1 rules, and the
// first frame as an encoder's info tag with its ReplayGain.
#include "local/id3tag.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const velkari::Id3Tag whole = velkari::ParseTaggedFile({data, size});
    velkari::Id3DisplayPages(whole);
    velkari::Id3InfoText(whole);

    velkari::Id3Block block{};
    std::copy_n(data, std::min(size, block.size()), block.begin());
    const velkari::Id3Tag tag = velkari::ParseId3Block(block);
    velkari::Id3DisplayPages(tag);
    velkari::Id3InfoText(tag);
    velkari::ParseLameGain({data, size});
    return 0;
}
