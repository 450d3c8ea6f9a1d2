// A sequence of datagrams from the server, as the connection receives them while
// connecting and listening: numbered by the fuzzer relative to what the
// connection expects (repeats, gaps, reordering), with time passing between
// some of them so that retransmission and loss run too.
// Input: records of [control][length][type][payload...]: the control's low three
// bits put the sequence number at expected - 2 ... expected + 5; its top bit lets
// two seconds pass (and the connection poll) first; bit 6 acknowledges the
// connection's oldest request instead.

#include "fuzzconnection.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace velkari;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzConnection f;
    CServerSocket& conn = f.conn;
    conn.Connect();

    std::size_t pos = 0;
    int32_t acked = 0;
    while (pos + 3 <= size) {
        const uint8_t control = data[pos];
        const std::size_t n = std::min<std::size_t>(data[pos + 1], size - pos - 2);
        if (control & 0x80) {
            f.clock.advanceSeconds(2);
            conn.Poll();
        }
        std::vector<uint8_t> d(5 + (n > 0 ? n - 1 : 0), 0);
        int32_t seq = 0;
        if (control & 0x40) {
            d[0] = 0;
            seq = ++acked;
            d.resize(5);
        } else {
            d[0] = n > 0 ? data[pos + 2] : 1;
            seq = conn.lastInboundSeq() + 1 + static_cast<int32_t>(control & 7) - 2;
            if (n > 1)
                std::memcpy(d.data() + 5, data + pos + 3, n - 1);
        }
        for (int i = 0; i < 4; ++i)
            d[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(seq) >> (8 * i));
        conn.Dispatch(d);
        pos += 2 + n;
    }
    conn.Disconnect();
    return 0;
}
