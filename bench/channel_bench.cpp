// The sealed channel's own cost, for callgrind's count: handshakes (both ends)
// and datagrams sealed by one end and opened by the other, at a request's size
// and at a large station list's.
// velkari-bench-channel [handshakes] [datagrams] [bytes]; run under callgrind for
// an instruction count (subtract a run with 0 0 for the start-up). With bytes,
// the datagrams are of that size only.

#include "platform/channelcrypto.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

int main(int argc, char** argv)
{
    using namespace velkari;
    const long handshakes = argc > 1 ? std::atol(argv[1]) : 1000;
    const long datagrams = argc > 2 ? std::atol(argv[2]) : 100000;
    if (!ChannelCryptoReady())
        return 1;
    const ChannelKeyPair service = ChannelKeyPair::generate();
    long check = 0;
    std::optional<ChannelState> player, served;
    for (long i = 0; i < handshakes || !player; ++i) {
        ClientHandshake client(service.publicKey);
        std::optional<ServiceHandshake> made = AnswerHello(service, client.hello());
        player = client.accept(made->answer);
        served = made->state;
        check += player.has_value();
    }
    std::vector<std::size_t> sizes{40, 1200};
    if (argc > 3)
        sizes = {static_cast<std::size_t>(std::atol(argv[3]))};
    for (std::size_t size : sizes) {
        const std::vector<uint8_t> datagram(size, 0x5a);
        for (long i = 0; i < datagrams; ++i) {
            const std::vector<uint8_t> record = player->seal(datagram);
            check += served->open(record).has_value();
        }
    }
    std::printf("%ld handshakes, %ld datagrams of each size, check %ld\n", handshakes, datagrams,
                check);
    return 0;
}
