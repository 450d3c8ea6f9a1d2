// Bytes as a stream server delivers them: the engine's whole network path (the
// reply head, metadata taken out, feed decoding, format changes, the silent output)
// against a one-shot server on loopback that sends the input cut at boundaries the
// input chooses. Input: [scheme and seed byte][reply bytes]. Every stream must come
// to an end (its end, or a failure the player shows); an engine that hangs is a
// finding.
#include "playback/audioengine.h"
#include "playback/decoder.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace velkari;

class Sink final : public EngineSink
{
public:
    void post(EngineNotification n) override
    {
        std::lock_guard lock(m_mutex);
        const auto code = static_cast<NotificationCode>(n.message.code);
        if (code == NotificationCode::InputName)
            ++m_named;
        if (code == NotificationCode::CommandFailed ||
            (code == NotificationCode::PlayerState &&
             (n.message.payload[0] == static_cast<uint8_t>(PlayerStateCode::EndOfInput) ||
              n.message.payload[0] == static_cast<uint8_t>(PlayerStateCode::Stopped))))
            ++m_ended;
        m_wake.notify_all();
    }
    void noSoundDevice() override {}

    int named()
    {
        std::lock_guard lock(m_mutex);
        return m_named;
    }
    int ended()
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    // Waits until the counter passes the mark; false on time-out.
    bool waitPast(int Sink::*counter, int mark, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, limit, [&] { return this->*counter > mark; });
    }

    int m_named = 0;
    int m_ended = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

struct Rig
{
    int listener = -1;
    int port = 0;
    Sink sink;
    std::unique_ptr<AudioEngine> engine;

    Rig()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port = ntohs(a.sin_port);
        EngineOptions o;
        o.audioOutput = "null";
        o.nullAsFastAsPossible = true;
        o.connectTimeoutMs = 2000;
        o.readTimeoutMs = 500;
        engine = AudioEngine::create(o, sink);
        if (!engine)
            std::abort();
    }
};

// The server's side of one stream: take the request, send the reply in pieces.
void serve(int listener, const uint8_t* reply, size_t size, uint32_t seed)
{
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1)
        return; // the engine gave up before connecting; its failure ends the stream
    const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
        return;
    const int one = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char request[2048];
    pollfd q{c, POLLIN, 0};
    if (::poll(&q, 1, 1000) == 1)
        (void)::recv(c, request, sizeof request, 0);
    for (size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(size - at, 1 + (seed >> 16) % 700);
        const ssize_t n = ::send(c, reply + at, piece, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        at += static_cast<size_t>(n);
    }
    ::close(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    if (size < 1)
        return 0;
    const std::string url = std::string(data[0] & 1 ? "tcp" : "http") +
                            "://127.0.0.1:" + std::to_string(rig.port) + "/stream";
    const int named = rig.sink.named();
    rig.engine->send(ControlMessage::OpenInput(url));
    if (!rig.sink.waitPast(&Sink::m_named, named, std::chrono::seconds(5)))
        std::abort();
    const int ended = rig.sink.ended();
    rig.engine->send(ControlMessage::Play());
    serve(rig.listener, data + 1, size - 1, data[0]);
    if (!rig.sink.waitPast(&Sink::m_ended, ended, std::chrono::seconds(10))) {
        std::fprintf(stderr, "the engine did not end the stream\n");
        std::abort();
    }
    return 0;
}
