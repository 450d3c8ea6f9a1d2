#include "server.h"

#include "sqlengine.h"

#include "channelkeyfile.h"
#include "channeltable.h"
#include "library.h"
#include "librarywatcher.h"
#include "loglimit.h"
#include "pagefacts.h"
#include "reportwriter.h"
#include "service.h"
#include "sessionstore.h"
#include "store.h"
#include "threadworker.h"
#include "tlspair.h"
#include "webserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velkari::server {

namespace {

// How often a library folder that cannot be watched is read again, at most.
constexpr int kUnwatchedRescanSeconds = 30;

// A whole small file (a certificate, a key); empty when it cannot be read.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class UdpTransport final : public Transport
{
public:
    explicit UdpTransport(int fd) : m_fd(fd) {}
    void sendTo(const Address& to, std::span<const uint8_t> datagram) override
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        // Address keeps host byte order, while the socket API expects network order.
        sa.sin_addr.s_addr = htonl(to.ip);
        sa.sin_port = htons(to.port);
        // Non-blocking: a full buffer drops the datagram and the link repeats it.
        ::sendto(m_fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    }

private:
    // Borrowed: Parts closes the descriptor.
    int m_fd;
};

} // namespace

struct VelkariServer::Parts
{
    // Connections of their own, so that none waits on another's statement: the
    // service's (its store worker), the web pages', the library scan's and the
    // reports' (the report writer's thread).
    std::unique_ptr<Store> store;
    std::unique_ptr<Store> webStore;
    std::unique_ptr<Store> scanStore;
    std::unique_ptr<ReportWriter> reports;
    std::unique_ptr<PageFacts> pageFacts; // read on webStore, for the web side's pages
    SystemClock clock;
    std::unique_ptr<LogLimiter> peerLog; // outlives the service and the web side
    int udpFd = -1;
    std::unique_ptr<UdpTransport> transport;
    // With a channel key: the sealed channels, and the transport that seals.
    std::unique_ptr<ChannelTable> channels;
    std::unique_ptr<SealingTransport> sealing;
    std::unique_ptr<ThreadWorker> worker;
    // The store's calls get one thread of its own, so the loop never waits on them.
    std::unique_ptr<ThreadWorker> storeWorker;
    // Sessions in the shared store: a connection and a thread of their own, so
    // that saving them never queues behind the store's reads.
    std::unique_ptr<SessionStore> sessions;
    std::unique_ptr<ThreadWorker> sessionWorker;
    std::unique_ptr<LibraryScanner> scanner; // used by the rescan thread only, after start
    // Null when the library is read only at start and on request.
    std::unique_ptr<LibraryWatcher> watcher;
    bool watching = false;
    SharedLibrary shared;
    // Guarded by m_scanMutex. If a second scan ends before the loop has looked, its library simply
    // replaces the first.
    std::shared_ptr<const Library> scanned; // read but not yet handed to the service
    std::unique_ptr<Service> service;
    std::unique_ptr<WebServer> web;

    ~Parts()
    {
        if (udpFd >= 0)
            close(udpFd);
    }
};

VelkariServer::VelkariServer(Options options, LogSink log)
    : m_options(std::move(options)), m_log(std::move(log))
{
}

VelkariServer::~VelkariServer()
{
    stop();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    if (m_scanWakeFd >= 0)
        close(m_scanWakeFd);
}

// Valid between a successful start() and stop(); outside that span m_parts is null.
Store& VelkariServer::store()
{
    return *m_parts->store;
}

bool VelkariServer::flushReports(int timeoutMs)
{
    return m_parts->reports->flush(timeoutMs);
}

bool VelkariServer::start(std::string& error)
{
    if (!initPasswords()) {
        error = "libsodium cannot start";
        return false;
    }
    auto p = std::make_unique<Parts>();
    std::unique_ptr<Store> reportStore;
    for (std::unique_ptr<Store>* connection :
         {&p->store, &p->webStore, &p->scanStore, &reportStore}) {
        *connection = Store::open(m_options.database, error);
        if (!*connection) {
            error = "cannot open the store " + redactedTarget(m_options.database) + ": " + error;
            return false;
        }
        (*connection)->setProblemLog(m_log);
    }
    ReportLimits reportLimits;
    reportLimits.keepDays = m_options.keepDays;
    p->reports = std::make_unique<ReportWriter>(std::move(reportStore), m_log, reportLimits);

    p->udpFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(m_options.port));
    inet_pton(AF_INET, m_options.address.c_str(), &sa.sin_addr);
    if (m_options.sharePort && p->udpFd >= 0) {
        // Instances on one host share the port; the kernel hashes each sender to one
        // of them and keeps it there while the set of instances stays the same.
        const int on = 1;
        setsockopt(p->udpFd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    }
    if (p->udpFd < 0 || ::bind(p->udpFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        error = "cannot bind UDP " + m_options.address + ":" + std::to_string(m_options.port) +
                ": " + std::strerror(errno);
        return false;
    }
    int buffer = 4 << 20; // a thousand players' bursts fit
    setsockopt(p->udpFd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(p->udpFd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    socklen_t len = sizeof sa;
    getsockname(p->udpFd, reinterpret_cast<sockaddr*>(&sa), &len);
    m_udpPort = ntohs(sa.sin_port);

    LogSink eventLog = m_options.quiet ? LogSink() : m_log;
    WebConfig webConfig;
    webConfig.latestVersion = m_options.latestVersion;
    if (!m_options.tlsCert.empty()) {
        webConfig.tlsCert = readText(m_options.tlsCert);
        webConfig.tlsKey = readText(m_options.tlsKey);
        if (webConfig.tlsCert.empty() || webConfig.tlsKey.empty()) {
            error = "cannot read the certificate " + m_options.tlsCert + " or its key " +
                    m_options.tlsKey;
            return false;
        }
        if (std::string problem = TlsPairProblem(webConfig.tlsCert, webConfig.tlsKey);
            !problem.empty()) {
            error = "the certificate " + m_options.tlsCert + " and the key " + m_options.tlsKey +
                    " cannot serve HTTPS: " + problem;
            return false;
        }
    }
    webConfig.maxConnectionsPerAddress = static_cast<std::size_t>(m_options.httpPerAddress);
    webConfig.addressBytesPerSecond = uint64_t(m_options.httpAddressRateKiB) * 1024;
    PeerLogSink peerLog;
    if (eventLog) {
        p->peerLog = std::make_unique<LogLimiter>(
            eventLog, [&clock = p->clock] { return clock.monotonicMs(); });
        peerLog = p->peerLog->sink();
    }
    // The web server is bound first: its port goes into every address the service sends.
    p->web = std::make_unique<WebServer>(*p->webStore, p->shared, webConfig, peerLog);
    p->pageFacts = std::make_unique<PageFacts>(*p->webStore);
    p->web->routes().usePageFacts(p->pageFacts.get());
    p->web->routes().useReportWriter(p->reports.get());
    m_httpPort = p->web->bind(m_options.httpAddress, m_options.httpPort);
    if (m_httpPort <= 0) {
        error =
            "cannot bind HTTP " + m_options.httpAddress + ":" + std::to_string(m_options.httpPort);
        return false;
    }

    ServiceConfig config;
    config.mediaHost = m_options.publicHost + ":" + std::to_string(m_httpPort);
    config.mediaBase = m_options.mediaBase;
    config.https = !webConfig.tlsCert.empty();
    config.latestVersion = m_options.latestVersion;
    config.minVersion = m_options.minVersion;
    config.bannerSeconds = m_options.bannerSeconds;
    config.paneEvery = m_options.paneEvery;
    config.echoSeconds = m_options.echoSeconds;
    config.sessionTimeoutSeconds = m_options.sessionTimeout;
    config.maxSessions = static_cast<std::size_t>(m_options.maxSessions);
    config.maxSessionsPerAddress = static_cast<std::size_t>(m_options.maxSessionsPerAddress);
    config.hashCost = m_options.hashCost;

    p->transport = std::make_unique<UdpTransport>(p->udpFd);
    Transport* transport = p->transport.get();
    if (!m_options.channelKey.empty()) {
        std::optional<LoadedChannelKey> key = loadOrMakeChannelKey(m_options.channelKey, error);
        if (!key)
            return false;
        ChannelLimits limits;
        limits.maxChannels = 2 * config.maxSessions;
        limits.maxPerAddress = 2 * config.maxSessionsPerAddress;
        // After a restart every player behind one router shakes hands at once.
        limits.handshakesPerSecond =
            std::max(limits.handshakesPerSecond, static_cast<int>(config.maxSessionsPerAddress));
        limits.idleSeconds = config.sessionTimeoutSeconds;
        p->channels = std::make_unique<ChannelTable>(key->key, p->clock, *p->transport, limits);
        p->sealing = std::make_unique<SealingTransport>(*p->transport, *p->channels);
        transport = p->sealing.get();
        m_log(std::string(key->made ? "made the channel key " : "channel key ") +
              m_options.channelKey + "; its public key (for players: HOST:PORT#KEY) is " +
              ChannelKeyText(key->key.publicKey));
    }
    p->worker = std::make_unique<ThreadWorker>(m_options.hashThreads, 256);
    p->worker->setFailureLog(m_log);
    p->service =
        std::make_unique<Service>(config, *p->store, p->clock, *transport, *p->worker, eventLog);
    p->service->setChannels(p->channels.get());
    p->service->setPeerLog(peerLog);
    // Problems reach the log even when events do not (--quiet).
    p->service->setProblemLog(m_log);
    p->service->setReportWriter(p->reports.get());
    // The store is never called on the loop, a SQLite file neither: a slow disk
    // or a writer holding the file holds no datagram up.
    p->storeWorker = std::make_unique<ThreadWorker>(1, 20000);
    p->storeWorker->finishQueuedOnStop();
    p->storeWorker->setFailureLog(m_log);
    p->service->setStoreWorker(p->storeWorker.get());
    if (p->store->shared()) {
        if (!m_options.localSessions) {
            p->sessions = SessionStore::open(m_options.database, error);
            if (!p->sessions) {
                error = "cannot keep sessions in the store " + redactedTarget(m_options.database) +
                        ": " + error;
                return false;
            }
            p->sessionWorker = std::make_unique<ThreadWorker>(1, 4096);
            p->sessionWorker->finishQueuedOnStop();
            p->sessionWorker->setFailureLog(m_log);
            p->service->setSessionStore(p->sessions.get(), p->sessionWorker.get());
        }
    }
    p->scanner = std::make_unique<LibraryScanner>(m_options.library, *p->scanStore);
    std::vector<std::string> warnings;
    if (!std::filesystem::is_directory(m_options.library)) {
        error = "the library folder " + m_options.library + " does not exist";
        return false;
    }
    if (m_options.rescanSeconds > 0) {
        // Watched before the first read, so a change made during it is not missed.
        p->watcher = std::make_unique<LibraryWatcher>(m_options.library);
        std::string problem;
        p->watching = p->watcher->watchTree(problem);
        if (!p->watching)
            m_log("library: " + problem + "; reading it again every " +
                  std::to_string(std::min(m_options.rescanSeconds, kUnwatchedRescanSeconds)) +
                  " s instead");
    }
    auto lib = p->scanner->scan(warnings);
    for (const std::string& w : warnings)
        m_log("library: " + w);
    p->shared.set(lib);
    p->service->setLibrary(lib);
    m_log("library " + m_options.library + ": " + std::to_string(lib->stations.size()) +
          " stations, " + std::to_string(lib->tracks.size()) + " tracks, " +
          std::to_string(lib->banners.size()) + " banners, " + std::to_string(lib->spots.size()) +
          " spots");

    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_scanWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_parts = std::move(p);
    m_web = std::thread([this] { m_parts->web->run(); });
    m_loop = std::thread([this] { loop(); });
    m_scan = std::thread([this] { rescans(); });
    m_log("listening on udp " + m_options.address + ":" + std::to_string(m_udpPort) + ", http " +
          m_options.httpAddress + ":" + std::to_string(m_httpPort) + ", web base " +
          config.webBase());
    return true;
}

void VelkariServer::requestRescan()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_scanWakeFd, &one, sizeof one);
}

void VelkariServer::rescans()
{
    Parts& p = *m_parts;
    std::vector<std::string> lastWarnings;
    // A watched folder is read again a moment after a change settles, and the
    // timer is a rare full check for what notifications miss; where the folder
    // cannot be watched the timer is all there is, so it runs at its old pace.
    const bool automatic = p.watcher != nullptr;
    const bool watching = p.watching;
    const auto fullCheck =
        std::chrono::seconds(watching ? m_options.rescanSeconds
                                      : std::min(m_options.rescanSeconds, kUnwatchedRescanSeconds));
    auto nextFullCheck = std::chrono::steady_clock::now() + fullCheck;
    // Changes come in bursts (a folder copied in): read once they pause, but
    // never later than this after the first.
    constexpr auto kSettle = std::chrono::milliseconds(500);
    constexpr auto kLongestDelay = std::chrono::seconds(5);
    bool changed = false; // since the last read
    std::chrono::steady_clock::time_point firstChange, lastChange;

    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        auto due = std::chrono::steady_clock::time_point::max();
        if (automatic)
            due = nextFullCheck;
        if (changed)
            due = std::min({due, lastChange + kSettle, firstChange + kLongestDelay});
        int timeoutMs = -1;
        if (due != std::chrono::steady_clock::time_point::max())
            timeoutMs = static_cast<int>(std::max<int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
        pollfd fds[2] = {{m_scanWakeFd, POLLIN, 0}, {watching ? p.watcher->fd() : -1, POLLIN, 0}};
        ::poll(fds, 2, timeoutMs);
        if (m_stopping)
            return;
        bool scanNow = false;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(m_scanWakeFd, &count, sizeof count);
            scanNow = true;
        }
        const auto after = std::chrono::steady_clock::now();
        if ((fds[1].revents & POLLIN) && p.watcher->takeChanges()) {
            if (!changed)
                firstChange = after;
            lastChange = after;
            changed = true;
        }
        if (changed && (after >= lastChange + kSettle || after >= firstChange + kLongestDelay))
            scanNow = true;
        if (automatic && after >= nextFullCheck)
            scanNow = true;
        if (!scanNow)
            continue;
        changed = false;
        nextFullCheck = after + fullCheck;
        if (watching) {
            // New folders are watched before they are read, so nothing written
            // into them in between goes unseen.
            std::string problem;
            if (!p.watcher->watchTree(problem))
                m_log("library: " + problem + "; later changes there are read at the full check");
        }
        std::vector<std::string> warnings;
        auto lib = p.scanner->scan(warnings);
        if (warnings != lastWarnings)
            for (const std::string& w : warnings)
                m_log("library: " + w);
        lastWarnings = std::move(warnings);
        {
            std::lock_guard lock(m_scanMutex);
            p.scanned = std::move(lib);
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    }
}

void VelkariServer::stop(Service::Stop how)
{
    m_stopHow = how;
    if (!m_parts || m_stopping.exchange(true))
        return;
    requestRescan(); // wakes the rescan thread, which sees m_stopping
    if (m_scan.joinable())
        m_scan.join();
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    if (m_loop.joinable())
        m_loop.join();
    m_parts->web->stop();
    if (m_web.joinable())
        m_web.join();
    m_parts.reset();
}

void VelkariServer::loop()
{
    Parts& p = *m_parts;
    int64_t lastTick = p.clock.monotonicMs();
    int64_t lastRatings = lastTick;
    uint8_t buffer[kHeaderSize + kMaxPayload + kChannelRecordOverhead + 1];
    // One turn: what it must wait for, the worker's answers, the datagrams, the ticks.
    const auto turn = [&] {
        pollfd fds[5] = {{p.udpFd, POLLIN, 0},
                         {p.worker->notifyFd(), POLLIN, 0},
                         {m_wakeFd, POLLIN, 0},
                         {p.storeWorker ? p.storeWorker->notifyFd() : -1, POLLIN, 0},
                         {p.sessionWorker ? p.sessionWorker->notifyFd() : -1, POLLIN, 0}};
        ::poll(fds, 5, 100);
        if (fds[1].revents & POLLIN)
            p.worker->runFinished();
        if (fds[3].revents & POLLIN)
            p.storeWorker->runFinished();
        if (fds[4].revents & POLLIN)
            p.sessionWorker->runFinished();
        if (fds[2].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(m_wakeFd, &count, sizeof count);
        }
        // Drain the socket, but give ticks their turn under a flood.
        for (int i = 0; i < 4096; ++i) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(p.udpFd, buffer, sizeof buffer, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                break;
            Address a{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
            // A datagram larger than the protocol allows is not one of ours.
            const bool sealed = n > 0 && buffer[0] == kChannelRecord;
            const std::size_t limit =
                kHeaderSize + kMaxPayload + (sealed ? kChannelRecordOverhead : 0);
            if (static_cast<std::size_t>(n) <= limit)
                p.service->receive(a,
                                   std::span<const uint8_t>(buffer, static_cast<std::size_t>(n)));
        }
        p.service->saveSessions();
        const int64_t now = p.clock.monotonicMs();
        if (now - lastTick >= 100) {
            lastTick = now;
            p.service->tick();
            if (p.channels)
                p.channels->tick([&p](const Address& a) { return p.service->holds(a); });
            if (p.peerLog)
                p.peerLog->flush();
        }
        // Other instances' ratings reach the tables this one sends, a few seconds late.
        if (p.store->shared() && now - lastRatings >= 5000 && !p.storeWorker->busy()) {
            lastRatings = now;
            Store* store = p.store.get();
            p.storeWorker->submit([store] { store->refreshRatings(); }, [] {});
        }
        std::shared_ptr<const Library> scanned;
        {
            std::lock_guard lock(m_scanMutex);
            scanned = std::move(p.scanned);
        }
        if (scanned) {
            p.shared.set(scanned);
            p.service->setLibrary(std::move(scanned));
        }
    };
    while (!m_stopping) {
        // Nothing thrown ends the loop: the turn is logged and the next one runs.
        try {
            turn();
        } catch (const std::exception& e) {
            m_log(std::string("internal error, carrying on: ") + e.what());
        }
    }
    p.service->shutdown(m_stopHow);
}

} // namespace velkari::server
