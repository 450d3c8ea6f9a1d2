// A whole file as the library scanner reads it: TagLib's MPEG reader over our
// stream, our Latin-1 texts, then the cover made from whatever picture it found.
#include "coverpicture.h"
#include "library.h"
#include "tags.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const velkari::server::Tags tags = velkari::server::parseTags({data, size});
    if (!tags.picture.empty()) {
        const std::string cover = velkari::server::playerCover(tags.picture);
        if (cover.size() >= velkari::server::kMaxPictureBytes)
            std::abort(); // the player would read only part of it
    }
    return 0;
}
