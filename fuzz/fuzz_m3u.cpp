// Any bytes as a playlist file.
#include "local/playlist.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Opened read-only, so the cast never leads to a write into the fuzzer's input.
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    for (const std::string& e : velkari::ReadPlaylistEntries(f)) {
        // An empty entry breaks the reader's contract and traps.
        if (e.empty())
            __builtin_trap();
    }
    std::fclose(f);
    return 0;
}
