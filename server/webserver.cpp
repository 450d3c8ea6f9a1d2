#include "webserver.h"

#include "threadworker.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <functional>
#include <gnutls/gnutls.h>
#include <memory>
#include <microhttpd.h>
#include <netinet/in.h>
#include <optional>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace velkari::server {

namespace {

constexpr std::size_t kConnectionMemory = 32 * 1024; // request line, headers, a buffer
constexpr int64_t kSweepMs = 200;
// Pages waiting for a store read; beyond this a page is refused for now.
constexpr std::size_t kQueuedStoreReads = 256;
// Left to itself the kernel grows a stream's send buffer to megabytes. A listener
// at 16 KB/s then drains for minutes before the socket takes more, which reads as
// a stalled connection, and 500 such buffers put TCP under memory pressure.
constexpr int kSendBuffer = 128 * 1024; // the kernel doubles it

// Steady time, so setting the system clock neither cuts off waiting clients nor gives them longer.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Everything here runs on the thread in run(): MHD calls back from MHD_run.
struct WebServer::Loop
{
    struct Client
    {
        int fd = -1;
        uint32_t ip = 0;
        int64_t waitingSince = 0;      // for the current request's headers; 0 while one runs
        std::string target;            // the raw request target, as sent
        bool headersIn = false;        // the current request's headers have been seen
        bool consulted = false;        // request() has been called for the current request
        bool refusedByUs = false;      // answered in the daemon's stead; the connection ends
        bool suspended = false;        // waiting, off the loop, for a reply that reads the store
        std::optional<WebReply> ready; // that reply, once read
    };

    Loop(Store& store, const SharedLibrary& library, WebConfig c, RequestLog l)
        : routes(store, library, c), config(c), log(std::move(l))
    {
        routes.deferStoreReads(true);
    }

    WebRoutes routes;
    WebConfig config;
    RequestLog log;
    MHD_Daemon* daemon = nullptr;
    std::unordered_map<MHD_Connection*, Client> clients;
    std::unordered_map<uint32_t, std::vector<int>> socketsOf; // by address
    int64_t lastSweep = 0;
    // Pages that read the store on demand are read here, one at a time on the web
    // side's connection, while their connection waits suspended: the loop goes on
    // serving streams and the other pages.
    std::unique_ptr<ThreadWorker> storeReads = std::make_unique<ThreadWorker>(1, kQueuedStoreReads);

    // Before the daemon stops: no read is left to come back, and no connection is
    // left suspended (MHD refuses to stop with one).
    void endStoreReads()
    {
        storeReads.reset();
        for (auto& [connection, client] : clients)
            if (client.suspended) {
                client.suspended = false;
                MHD_resume_connection(connection);
            }
    }

    // Each of an address's connections gets an even part of its share; the
    // kernel paces what it sends to that.
    void reshare(uint32_t ip)
    {
        auto it = socketsOf.find(ip);
        if (config.addressBytesPerSecond == 0 || it == socketsOf.end())
            return;
        const uint64_t each = config.addressBytesPerSecond / it->second.size();
        const auto rate = static_cast<unsigned>(std::clamp<uint64_t>(each, 1024, UINT_MAX - 1));
        for (int fd : it->second)
            ::setsockopt(fd, SOL_SOCKET, SO_MAX_PACING_RATE, &rate, sizeof rate);
    }

    static void connectionEvent(void* cls, MHD_Connection* c, void**,
                                MHD_ConnectionNotificationCode code)
    {
        Loop& self = *static_cast<Loop*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto it = self.clients.find(c);
            if (it == self.clients.end())
                return;
            const Client gone = std::move(it->second);
            self.clients.erase(it);
            if (auto a = self.socketsOf.find(gone.ip); a != self.socketsOf.end()) {
                std::erase(a->second, gone.fd);
                if (a->second.empty())
                    self.socketsOf.erase(a);
                else
                    self.reshare(gone.ip);
            }
            return;
        }
        Client client;
        if (const MHD_ConnectionInfo* i =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            client.fd = i->connect_fd;
            ::setsockopt(client.fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
        }
        if (const MHD_ConnectionInfo* i =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            i && i->client_addr && i->client_addr->sa_family == AF_INET)
            client.ip =
                ntohl(reinterpret_cast<const sockaddr_in*>(i->client_addr)->sin_addr.s_addr);
        client.waitingSince = nowMs();
        if (client.fd >= 0) {
            self.socketsOf[client.ip].push_back(client.fd);
            self.reshare(client.ip);
        }
        self.clients[c] = std::move(client);
    }

    // Called with the request line, before the headers: the target as sent,
    // which MHD would otherwise hand over decoded and split.
    static void* requestLine(void* cls, const char* uri, MHD_Connection* c)
    {
        Loop& self = *static_cast<Loop*>(cls);
        auto it = self.clients.find(c);
        if (it == self.clients.end())
            return nullptr;
        it->second.target = uri ? uri : "";
        // MHD hands this pointer to request() as the initial *context. The null returned for an
        // unknown connection makes request() refuse.
        return &it->second;
    }

    static void requestDone(void* cls, MHD_Connection* c, void**, MHD_RequestTerminationCode)
    {
        Loop& self = *static_cast<Loop*>(cls);
        auto it = self.clients.find(c);
        if (it != self.clients.end()) {
            // The next request on a kept connection gets the same time as the first.
            it->second.waitingSince = nowMs();
            it->second.target.clear();
            it->second.headersIn = false;
            it->second.consulted = false;
        }
    }

    // libmicrohttpd refuses a malformed or oversized Content-Length itself, while
    // it reads the headers, and then builds the reply's header block a second time:
    // the client gets two status lines and a body that does not match its length.
    // Its message about the refusal comes before either block is built, and the
    // connection it means is the one whose headers are in but which neither we nor
    // the daemon has answered yet. We answer that one ourselves and shut its
    // sending side, so the daemon's copy never goes out and it closes the socket.
    static void libraryMessage(void* cls, const char* format, va_list args)
    {
        static constexpr char kRefusal[] = "Error processing request (HTTP response code is %u";
        if (!format || std::strncmp(format, kRefusal, sizeof kRefusal - 1) != 0)
            return;
        va_list copy;
        va_copy(copy, args);
        const unsigned status = va_arg(copy, unsigned);
        va_end(copy);
        if (status == 400 || status == 413)
            static_cast<Loop*>(cls)->refuseInTheDaemonsStead(status);
    }

    void refuseInTheDaemonsStead(unsigned status)
    {
        MHD_Connection* culprit = nullptr;
        for (auto& [connection, client] : clients) {
            if (client.consulted || client.refusedByUs || client.fd < 0 ||
                !MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE) ||
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS))
                continue;
            if (culprit)
                return; // not sure which: the daemon's own answer it is
            culprit = connection;
        }
        if (!culprit)
            return;
        Client& client = clients[culprit];
        client.refusedByUs = true;
        const std::string body = status == 413 ? "That request is too large.\n"
                                               : "The request's Content-Length is not valid.\n";
        const std::string reply =
            std::string(status == 413 ? "HTTP/1.1 413 Content Too Large\r\n"
                                      : "HTTP/1.1 400 Bad Request\r\n") +
            "Connection: close\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        if (log)
            log(client.ip, "http " + ipText(client.ip) + " " + client.target + " " +
                               std::to_string(status) + " (bad Content-Length)");
        if (const MHD_ConnectionInfo* tls =
                MHD_get_connection_info(culprit, MHD_CONNECTION_INFO_GNUTLS_SESSION);
            tls && tls->tls_session)
            gnutls_record_send(static_cast<gnutls_session_t>(tls->tls_session), reply.data(),
                               reply.size());
        else
            ::send(client.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(client.fd, SHUT_WR);
    }

    static MHD_Result request(void* cls, MHD_Connection* c, const char*, const char* method,
                              const char*, const char*, std::size_t*, void** context)
    {
        Loop& self = *static_cast<Loop*>(cls);
        Client* client = static_cast<Client*>(*context);
        if (!client)
            return MHD_NO;
        client->consulted = true;
        // A request without a body is answered on the second call, once MHD has
        // all of it: a reply queued earlier makes MHD close the connection
        // after it. A body is refused at once, and that connection ends.
        if (!client->headersIn && !carriesBody(c)) {
            client->headersIn = true;
            return MHD_YES;
        }
        if (client->suspended)
            return MHD_YES; // called again before its reply is read
        // Nothing thrown may cross into the daemon's C code: the connection closes.
        try {
            const bool queued = self.answer(c, *client, method ? method : "");
            // Answered now, a later call closes the connection; a suspended one is
            // answered on the call that follows its resumption.
            if (!client->suspended)
                *context = nullptr;
            return queued ? MHD_YES : MHD_NO;
        } catch (const std::exception& e) {
            if (self.log)
                self.log(client->ip, "http request failed: " + std::string(e.what()));
            return MHD_NO;
        }
    }

    static bool carriesBody(MHD_Connection* c)
    {
        const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
        return (length && std::string_view(length) != "0") ||
               MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Transfer-Encoding");
    }

    bool answer(MHD_Connection* c, Client& client, std::string_view method)
    {
        if (client.ready) { // resumed: the reply read off the loop goes out now
            WebReply reply = std::move(*client.ready);
            client.ready.reset();
            return send(c, client, method, std::move(reply));
        }
        WebReply reply;
        const bool body = carriesBody(c);
        const auto headers = static_cast<std::size_t>(
            MHD_get_connection_values(c, MHD_HEADER_KIND, nullptr, nullptr));
        if (headers > config.maxHeaders) {
            reply.status = 431;
            reply.type = "text/plain; charset=utf-8";
            reply.body = "Too many header lines.\n";
        } else if (body && (method == "GET" || method == "HEAD")) {
            reply.status = 400;
            reply.type = "text/plain; charset=utf-8";
            reply.body = "A request for a page carries no body.\n";
        } else if (auto target = parseTarget(client.target)) {
            const char* range = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Range");
            reply = routes.answer(method, *target, range ? range : "", client.ip);
        } else {
            reply.status = 400;
            reply.type = "text/plain; charset=utf-8";
            reply.body = "That is not an address of this service.\n";
        }
        // An upload keeps the header clock running: it must be gone in time.
        if (!body)
            client.waitingSince = 0;
        if (reply.later)
            return defer(c, client, method, std::move(reply.later));
        return send(c, client, method, std::move(reply));
    }

    bool defer(MHD_Connection* c, Client& client, std::string_view method,
               std::function<WebReply()> later)
    {
        if (storeReads->busy()) {
            WebReply full;
            full.status = 503;
            full.type = "text/plain; charset=utf-8";
            full.body = "Too many pages are waiting for the records; try again in a moment.\n";
            return send(c, client, method, std::move(full));
        }
        auto read = std::make_shared<WebReply>();
        client.suspended = true;
        MHD_suspend_connection(c);
        storeReads->submit([read, later = std::move(later)] { *read = later(); },
                           [this, c, read] {
                               auto it = clients.find(c);
                               if (it == clients.end())
                                   return;
                               it->second.suspended = false;
                               it->second.ready = std::move(*read);
                               MHD_resume_connection(c); // MHD asks request() again
                           });
        return true;
    }

    bool send(MHD_Connection* c, Client& client, std::string_view method, WebReply reply)
    {
        const bool fromFile = reply.file.get() >= 0 || reply.status == 416;
        if (log)
            log(client.ip, "http " + ipText(client.ip) + " " + std::string(method) + " " +
                               client.target + " " + std::to_string(reply.status));

        MHD_Response* response = nullptr;
        if (reply.file.get() >= 0)
            response = MHD_create_response_from_fd_at_offset64(
                reply.span.length, reply.file.release(), reply.span.first);
        else
            response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                       MHD_RESPMEM_MUST_COPY);
        if (!response)
            return false;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.type.c_str());
        if (fromFile)
            MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
        if (reply.status == 206) {
            const std::string range = "bytes " + std::to_string(reply.span.first) + "-" +
                                      std::to_string(reply.span.first + reply.span.length - 1) +
                                      "/" + std::to_string(reply.size);
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, range.c_str());
        } else if (reply.status == 416) {
            const std::string range = "bytes */" + std::to_string(reply.size);
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, range.c_str());
        }
        const MHD_Result queued =
            MHD_queue_response(c, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        return queued == MHD_YES;
    }

    static std::string ipText(uint32_t ip)
    {
        return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
               std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255);
    }

    // A client still sending its headers after the allowed time, or idle that
    // long between requests, is cut off: the daemon sees the socket end.
    void closeSlowHeaders(int64_t now)
    {
        // run() calls this on each turn, which under load is far more often than needed; the gap
        // keeps it from walking the whole map each time.
        if (now - lastSweep < kSweepMs)
            return;
        lastSweep = now;
        const int64_t limit = int64_t{config.headerSeconds} * 1000;
        // Shuts the socket down but does not close it: MHD still owns the descriptor, and a closed
        // number could be reused under it. The entry stays in the map during the walk and goes
        // later, through connectionEvent. With headerSeconds at 10, a wait of 10000 ms is kept and
        // 10001 is cut.
        for (auto& [connection, client] : clients)
            if (client.waitingSince > 0 && now - client.waitingSince > limit && client.fd >= 0) {
                ::shutdown(client.fd, SHUT_RDWR);
                // A time far in the future makes now - waitingSince negative, so the limit test
                // fails on later sweeps, and half the maximum leaves no risk of overflow.
                client.waitingSince = INT64_MAX / 2; // once is enough
            }
    }
};

// Loop sits on the heap because bind() gives its address to MHD as the callback argument. A failed
// eventfd leaves m_wakeFd at -1, which bind() reports.
WebServer::WebServer(Store& store, const SharedLibrary& library, WebConfig config, RequestLog log)
    : m_loop(std::make_unique<Loop>(store, library, config, std::move(log))),
      m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

WebServer::~WebServer()
{
    m_loop->endStoreReads();
    if (m_loop->daemon)
        MHD_stop_daemon(m_loop->daemon); // closes the listening socket too
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

WebRoutes& WebServer::routes()
{
    return m_loop->routes;
}

int WebServer::bind(const std::string& address, int port)
{
    if (m_loop->daemon || m_wakeFd < 0)
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 1024) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    Loop& l = *m_loop;
    const bool tls = !l.config.tlsCert.empty() && !l.config.tlsKey.empty();
    // MHD keeps the key and certificate texts by pointer: the config outlives the daemon.
    MHD_OptionItem tlsOptions[] = {
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0,
         const_cast<char*>(l.config.tlsCert.c_str())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(l.config.tlsKey.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    l.daemon = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG | (tls ? MHD_USE_TLS : 0), 0,
        nullptr, nullptr, &Loop::request, &l, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_ARRAY,
        tlsOptions, MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(l.config.maxConnections),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned>(l.config.maxConnectionsPerAddress),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(l.config.stallSeconds), MHD_OPTION_NOTIFY_CONNECTION,
        &Loop::connectionEvent, &l, MHD_OPTION_URI_LOG_CALLBACK, &Loop::requestLine, &l,
        MHD_OPTION_NOTIFY_COMPLETED, &Loop::requestDone, &l, MHD_OPTION_EXTERNAL_LOGGER,
        &Loop::libraryMessage, &l, MHD_OPTION_END);
    if (!l.daemon) {
        ::close(fd);
        return -1;
    }
    return ntohs(sa.sin_port);
}

void WebServer::run()
{
    Loop& l = *m_loop;
    if (!l.daemon)
        return;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(l.daemon, MHD_DAEMON_INFO_EPOLL_FD);
    const int events = epoll_create1(EPOLL_CLOEXEC);
    if (!info || events < 0) {
        if (events >= 0)
            ::close(events);
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = info->epoll_fd;
    epoll_ctl(events, EPOLL_CTL_ADD, info->epoll_fd, &ev);
    ev.data.fd = m_wakeFd;
    epoll_ctl(events, EPOLL_CTL_ADD, m_wakeFd, &ev);
    const int readsDone = l.storeReads->notifyFd();
    ev.data.fd = readsDone;
    epoll_ctl(events, EPOLL_CTL_ADD, readsDone, &ev);
    while (!m_stopping) {
        int waitMs = static_cast<int>(kSweepMs);
        MHD_UNSIGNED_LONG_LONG due = 0;
        if (MHD_get_timeout(l.daemon, &due) == MHD_YES)
            waitMs = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(due, kSweepMs));
        epoll_event ready[3];
        const int n = epoll_wait(events, ready, 3, waitMs);
        for (int i = 0; i < n; ++i)
            if (ready[i].data.fd == m_wakeFd) {
                uint64_t count;
                [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &count, sizeof count);
            }
        l.storeReads->runFinished(); // resumes the connections whose pages were read
        MHD_run(l.daemon);
        l.closeSlowHeaders(nowMs());
    }
    ::close(events);
}

bool WebServer::running() const
{
    return m_loop->daemon != nullptr;
}

void WebServer::stop()
{
    // Set before the write, so the woken loop finds it true. Should the write fail, the loop still
    // sees the flag after at most one kSweepMs wait.
    m_stopping = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

} // namespace velkari::server
