#pragma once
// The service's web side: the track and spot streams (under "raved.cgi?", which
// the player recognises as a service stream), covers, banners and liner pictures,
// and the pages the player opens in a browser, answered by WebRoutes.
// One thread runs an event loop over every connection, so a listener reading at
// its bit rate, or a client sending its headers a byte at a time, holds a socket
// and a little memory but no thread. Files go out with sendfile as fast as each
// reader takes them. Headers must arrive within headerSeconds (also the idle
// limit between requests on a kept connection), are capped in count and bytes,
// and a connection that moves nothing for stallSeconds is closed. A page that
// reads the store on demand (an artist's reviews) is read by a thread of its own
// while its connection waits suspended.

#include "ports.h"
#include "webroutes.h"

#include <atomic>
#include <memory>
#include <string>

namespace velkari::server {

class WebServer
{
public:
    // log gets the request lines; source is the client's IPv4 address.
    using RequestLog = std::function<void(uint32_t source, const std::string& line)>;

    WebServer(Store& store, const SharedLibrary& library, WebConfig config, RequestLog log);
    ~WebServer();

    // Binds; port 0 picks a free one. Answers the bound port, or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); blocks.
    void run();
    // True once bound; stop() from then on ends run(), even before it started.
    bool running() const;
    void stop();
    // Set up before run(): where the pages get their counts, where shop visits go.
    WebRoutes& routes();

    struct Loop; // the daemon, what it knows of each connection, the callbacks

private:
    std::unique_ptr<Loop> m_loop;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
};

} // namespace velkari::server
