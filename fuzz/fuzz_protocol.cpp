// One datagram from the server, as the connection receives it while listening:
// parsed into its message and handled against recording ports.

#include "fuzzconnection.h"
#include "protocol/messagefactory.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace velkari;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The parser alone, on an exact-size copy so any over-read is caught.
    if (size > 0) {
        std::vector<uint8_t> payload(data + 1, data + size);
        ParseServerMessage(static_cast<int8_t>(data[0]), payload);
    }

    // And the whole receive path, with the sequence number made acceptable.
    FuzzConnection f;
    CServerSocket& conn = f.conn;
    conn.Connect();
    std::vector<uint8_t> welcome{3, 1, 0, 0, 0, 1, 0, 0, 0};
    conn.Dispatch(welcome);
    conn.state().currentTrack = std::make_unique<TrackInfo>();

    std::vector<uint8_t> d(data, data + size);
    if (d.size() >= 5 && d[0] != 0) {
        d[1] = 2;
        d[2] = d[3] = d[4] = 0;
    }
    conn.Dispatch(d);
    conn.Disconnect();
    return 0;
}
