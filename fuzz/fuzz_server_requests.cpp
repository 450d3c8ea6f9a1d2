// velkari-server's side of the conversation fed arbitrary datagrams from a few
// addresses: every request parser and handler, the reliability link and the store
// behind them. Input: records of [address byte][length byte][datagram bytes].

#include "service.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace velkari;
using namespace velkari::server;

// Plays an input into a Service built afresh over an in-memory store, one datagram per record,
// with the clock, the transport and the worker replaced by the small classes here. Time moves only
// when the loop moves it, sends go nowhere, and worker jobs finish inside submit(), so the loop
// alone sets the order of events.
class StepClock final : public Clock
{
public:
    std::time_t seconds() const override { return static_cast<std::time_t>(ms / 1000); }
    int millisecondPart() const override { return static_cast<int>(ms % 1000); }
    int64_t monotonicMs() const override { return ms; }
    uint32_t tickCount() const override { return static_cast<uint32_t>(ms); }
    int64_t ms = 1'000'000;
};

class NullTransport final : public Transport
{
public:
    void sendTo(const Address&, std::span<const uint8_t>) override {}
};

class InlineWorker final : public Worker
{
public:
    void submit(std::function<void()> work, std::function<void()> done) override
    {
        // Both run before submit() returns, so done() is called from within the caller's own call,
        // and busy() can truthfully stay false.
        work();
        done();
    }
    bool busy() const override { return false; }
};

std::shared_ptr<Library> library()
{
    auto lib = std::make_shared<Library>();
    for (int32_t id = 1; id <= 4; ++id) {
        LibraryTrack t;
        t.id = id;
        t.title = "T" + std::to_string(id);
        t.artist = "A";
        t.artistId = 1;
        t.stationCode = "axis";
        lib->tracks[id] = t;
    }
    lib->artists[1] = "A";
    lib->stations.push_back({"axis", "Jazz", "", 0, {1, 2, 3, 4}});
    lib->banners.push_back({1, "b.jpg", ""});
    lib->spots.push_back({1, "s.mp3", "s.jpg"});
    return lib;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the password setup runs once for the process and not per input.
    static bool ready = initPasswords();
    if (!ready)
        return 0;
    std::string error;
    auto store = Store::open(":memory:", error);
    if (!store)
        return 0;
    StepClock clock;
    NullTransport transport;
    InlineWorker worker;
    ServiceConfig config;
    config.hashCost = HashCost::Minimum;
    config.paneEvery = 2;
    Service service(config, *store, clock, transport, worker, nullptr);
    service.setLibrary(library());

    std::size_t pos = 0;
    while (pos + 2 <= size) {
        // The address byte's top bit lets time pass: retransmission, loss, expiry.
        const bool later = data[pos] & 0x80;
        const Address from{0x7F000001, static_cast<uint16_t>(5000 + (data[pos] & 3))};
        // The loop condition keeps size - pos - 2 from wrapping. A length byte of 200 with 50
        // bytes left gives a 50-byte datagram, and a length of 0 an empty one.
        const std::size_t n = std::min<std::size_t>(data[pos + 1], size - pos - 2);
        service.receive(from, std::span<const uint8_t>(data + pos + 2, n));
        pos += 2 + n;
        if (later) {
            // The clock moves before tick(), so that call already sees the 2500 ms as passed.
            clock.ms += 2500;
            service.tick();
        }
    }
    return 0;
}
