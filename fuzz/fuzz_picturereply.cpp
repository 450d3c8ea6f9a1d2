// A picture download as the transfer hands it over, from records of
// [kind byte][length byte][bytes]: an even kind is a header line, an odd one a piece
// of the body. The reply keeps at most one read's worth of the last reply's body
// and a status line without its line end.
#include "display/picturefetch.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velkari::PictureReply reply;
    bool ended = false;
    for (size_t at = 0; at + 2 <= size && !ended;) {
        const uint8_t kind = data[at];
        const size_t length = std::min<size_t>(data[at + 1] * 97u, size - at - 2);
        const std::string_view bytes(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;
        if (kind % 2 == 0)
            reply.headerLine(bytes);
        else
            ended = !reply.body(bytes);
    }
    if (reply.data.size() > velkari::kPictureReadBytes ||
        (ended && reply.data.size() != velkari::kPictureReadBytes))
        std::abort();
    if (!reply.responseText.empty() &&
        (reply.responseText.back() == '\n' || reply.responseText.back() == '\r' || !reply.opened))
        std::abort();
    return 0;
}
