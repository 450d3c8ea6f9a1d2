// The sealed channel's handshake and records, both ends in one process: the
// player's sealed socket and the service's channel table, joined by a wire the
// fuzzer controls. Records of [operation][length][bytes]:
//   0  bytes to the service as a datagram from the player's address
//   1  bytes to the player as a datagram from the service
//   2  the player sends bytes (sealed once the channel is open); the wire
//      carries the datagrams between the two ends until both are quiet
//   3  the player's last datagram again with the bytes XORed over it, to the service
//   4  the service seals bytes to the player
//   5  time passes (the first byte in seconds); the table forgets what is idle
//   6  the conversation moves to the other instance: the channel as the shared
//      store keeps it (the bytes XORed over it) is taken back there
// Randomness is drawn from the input's first bytes, so a run repeats.
// Checks: nothing the service sends is larger than what came in unanswered,
// and the player takes only what the service sealed.
#include "../tests/support/fakeclock.h"
#include "../tests/support/fakedatagramsocket.h"
#include "channeltable.h"
#include "platform/sealedsocket.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sodium.h>

namespace {

using namespace velkari;
using Bytes = std::vector<uint8_t>;

// A seeded stream in place of the system's randomness.
uint64_t g_state = 1;
uint32_t nextRandom()
{
    g_state = g_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(g_state >> 32);
}
const char* randomName()
{
    return "fuzz";
}
void randomBuffer(void* const buf, const size_t size)
{
    auto* out = static_cast<uint8_t*>(buf);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(nextRandom());
}
randombytes_implementation g_random = {randomName, nextRandom,   nullptr,
                                       nullptr,    randomBuffer, nullptr};

const bool g_ready = [] {
    randombytes_set_implementation(&g_random);
    return ChannelCryptoReady();
}();

class ServiceSide final : public server::Transport
{
public:
    void sendTo(const server::Address&, std::span<const uint8_t> d) override
    {
        sent.emplace_back(d.begin(), d.end());
    }
    std::vector<Bytes> sent;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_ready || size < 8)
        return 0;
    std::memcpy(&g_state, data, 8);
    const ChannelKeyPair key = ChannelKeyPair::generate();
    test::FakeClock clock;
    ServiceSide out;
    server::ChannelTable first(key, clock, out), second(key, clock, out);
    server::SealingTransport sealFirst(out, first), sealSecond(out, second);
    server::ChannelTable* table = &first;
    server::SealingTransport* sealing = &sealFirst;
    test::FakeDatagramSocket wire;
    SealedSocket player(wire);
    player.setServiceKey(key.publicKey);
    const server::Address from{0x7f000001, 4000};
    std::set<Bytes> sealedByService; // what the player may take
    std::array<uint8_t, 8192> buffer{};

    const auto toService = [&](std::span<const uint8_t> d) {
        const std::size_t before = out.sent.size();
        Bytes plain;
        table->open(from, d, plain);
        std::size_t answered = 0;
        for (std::size_t i = before; i < out.sent.size(); ++i)
            answered += out.sent[i].size();
        // No amplification: a datagram is answered with no more than its size.
        if (answered > d.size())
            __builtin_trap();
        for (std::size_t i = before; i < out.sent.size(); ++i)
            wire.inbound.push_back(out.sent[i]);
    };
    const auto playerTakes = [&] {
        for (int i = 0; i < 32; ++i) {
            ReceiveResult r = player.receive(buffer);
            if (r.length == 0 && r.discarded == 0)
                return;
            if (r.length &&
                !sealedByService.count(Bytes(buffer.begin(), buffer.begin() + r.length)))
                __builtin_trap();
        }
    };

    std::size_t at = 8;
    while (at + 2 <= size) {
        const uint8_t op = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::span<const uint8_t> bytes(data + at + 2, length);
        at += 2 + length;
        switch (op % 7) {
        case 0:
            toService(bytes);
            break;
        case 1:
            wire.inbound.emplace_back(bytes.begin(), bytes.end());
            playerTakes();
            break;
        case 2: {
            player.send(bytes);
            for (int round = 0; round < 4 && !wire.sent.empty(); ++round) {
                std::vector<Bytes> going = std::move(wire.sent);
                wire.sent.clear();
                for (const Bytes& d : going)
                    toService(d);
                playerTakes();
            }
            break;
        }
        case 3:
            if (!wire.sent.empty() || !out.sent.empty()) {
                Bytes d = wire.sent.empty() ? out.sent.back() : wire.sent.back();
                for (std::size_t i = 0; i < bytes.size() && i < d.size(); ++i)
                    d[i] ^= bytes[i];
                toService(d);
            }
            break;
        case 4: {
            sealedByService.emplace(bytes.begin(), bytes.end());
            const std::size_t before = out.sent.size();
            sealing->sendTo(from, bytes);
            for (std::size_t i = before; i < out.sent.size(); ++i)
                wire.inbound.push_back(out.sent[i]);
            playerTakes();
            break;
        }
        case 5:
            clock.advanceSeconds(bytes.empty() ? 1 : bytes[0]);
            table->tick();
            break;
        case 6:
            if (std::optional<Bytes> stored = table->stored(from)) {
                for (std::size_t i = 0; i < bytes.size() && i < stored->size(); ++i)
                    (*stored)[i] ^= bytes[i];
                const bool toSecond = table == &first;
                (toSecond ? second : first).restore(from, *stored);
                table = toSecond ? &second : &first;
                sealing = toSecond ? &sealSecond : &sealFirst;
            }
            break;
        }
    }
    return 0;
}
