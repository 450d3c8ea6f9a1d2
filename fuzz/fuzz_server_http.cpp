// Any bytes as what a client sends the service's web server on one connection:
// the real server (libmicrohttpd on loopback, one thread) with its checks of the
// request line, headers and bodies, keep-alive and pipelining. The client stops
// sending after the input and reads what comes back until the server closes or
// says nothing for a tenth of a second (a kept connection stays open).
// What comes back is a row of whole answers, each as long as its Content-Length
// says (the last one may be cut short by the quiet time). Every so often a plain
// request on a fresh connection must still be answered.

#include "library.h"
#include "store.h"
#include "webserver.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace velkari::server;

namespace {

struct Served
{
    std::unique_ptr<Store> store;
    SharedLibrary library;
    std::unique_ptr<WebServer> web;
    int port = -1;

    Served()
    {
        std::string error;
        store = Store::open(":memory:", error);
        if (!store)
            return;
        WebConfig config;
        config.headerSeconds = 2;
        config.stallSeconds = 2;
        web = std::make_unique<WebServer>(*store, library, config, nullptr);
        port = web->bind("127.0.0.1", 0);
        if (port > 0)
            std::thread([w = web.get()] { w->run(); }).detach(); // lives as long as the process
    }
};

// Sends the bytes on a fresh connection and reads until the server closes or is
// quiet for quietMs.
std::string exchange(int port, const uint8_t* data, std::size_t size, int quietMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval quiet{quietMs / 1000, (quietMs % 1000) * 1000}, wait{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        for (std::size_t sent = 0; sent < size;) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return got;
}

// True when `reply` is HTTP answers one after another, each body as long as its
// Content-Length (none: no body). An answer to HEAD has none whatever it says, so
// with HEAD in the input only the first status line is checked.
bool wellFramed(const std::string& reply, bool anyHead)
{
    std::size_t at = 0;
    while (at < reply.size()) {
        if (reply.compare(at, 7, "HTTP/1.") != 0)
            return false;
        if (anyHead)
            return true;
        const std::size_t end = reply.find("\r\n\r\n", at);
        if (end == std::string::npos)
            return true; // cut short
        std::size_t length = 0;
        const std::size_t field = reply.find("\r\nContent-Length: ", at);
        if (field != std::string::npos && field < end)
            length = std::strtoull(reply.c_str() + field + 18, nullptr, 10);
        at = end + 4 + length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Never destroyed: the web server's thread runs until the process ends, and
    // stopping the server under it at exit made its own mutex fail.
    static Served& served = *new Served;
    static unsigned runs = 0;
    if (served.port <= 0)
        return 0;
    const std::string reply = exchange(served.port, data, size, 100);
    const bool anyHead = std::string_view(reinterpret_cast<const char*>(data), size).find("HEAD") !=
                         std::string_view::npos;
    if (!wellFramed(reply, anyHead))
        __builtin_trap(); // whatever comes back is HTTP answers, whole
    if (++runs % 256 == 0) {
        static const std::string plain =
            "GET /download/ HTTP/1.1\r\nHost: f\r\nConnection: close\r\n\r\n";
        const std::string page = exchange(
            served.port, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), 5000);
        if (page.rfind("HTTP/1.1 200", 0) != 0)
            __builtin_trap(); // the server stopped answering
    }
    return 0;
}
