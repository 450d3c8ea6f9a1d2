// Any bytes as the start of an ICY reply: the reply head, then metadata-interleaved
// audio. The first byte picks the metadata interval and the chunking.
#include "playback/icystream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t metaint = 1 + data[0] % 64;
    const size_t chunk = 1 + data[1] % 17;
    const std::string_view in(reinterpret_cast<const char*>(data + 2), size - 2);

    velkari::IcyReplyHead head;
    velkari::IcyReplyHead::State state = velkari::IcyReplyHead::State::NeedMore;
    for (size_t at = 0; at < in.size() && state == velkari::IcyReplyHead::State::NeedMore;
         at += chunk)
        state = head.feed(in.substr(at, chunk));
    if (state == velkari::IcyReplyHead::State::Complete && head.status() != 200)
        __builtin_trap();

    velkari::IcyMetadataStripper stripper(metaint);
    std::string audio;
    for (size_t at = 0; at < in.size(); at += chunk)
        stripper.feed(in.substr(at, chunk), audio);
    // Never more audio out than bytes in, and every full interval is audio.
    if (audio.size() > in.size() || audio.size() < std::min(in.size(), metaint))
        __builtin_trap();
    return 0;
}
