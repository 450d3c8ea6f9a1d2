// velkari-bench-server: one velkari-server process and a crowd of simulated
// players on loopback, each running the normal conversation (login, registration,
// station, then track after track: the chosen track, the stream address, the
// track's details, the next schedule event, the played report), with a keep-alive
// every 30 s as a listening player sends it. Some HTTP listeners fetch the streams
// the crowd is given and read each at its bit rate to the end, and every stream
// is checked against the library's file byte for byte.
//   velkari-bench-server [players] [seconds] [track-seconds] [instances] [store]
//                        [listeners] [fast]
// Prints the server's own CPU (read from its threads' schedstat: seconds per
// second and microseconds per datagram it took in or sent), the datagrams each
// way, the time from a chosen track to its stream address, the streams' figures
// and the server's memory per session. track-seconds is the mean length of a
// track (lengths vary from half to one and a half times it; the library's files
// are as long as that at 128 kbit/s); 0 runs flat out. Passwords are hashed at
// the service's real cost unless the last argument is "fast" (--fast-hashes).
// With instances above 1, that many velkari-server processes share one UDP port
// (--share-port) and the store, which must then be a PostgreSQL address
// (bench/instances-figures makes a throw-away cluster for it); the CPU each
// instance used while measuring is printed too, and on PostgreSQL the cluster's
// own. The chosen and played reports the crowd sent are counted against what the
// store holds after the servers stopped. $VELKARI_SERVER runs another server
// binary (for a before-and-after figure).
// Everything the service costs is also counted per 1000 players: the instances,
// and every process tree named in VELKARI_BENCH_COUNT ("database=PID
// balancer=PID": the PostgreSQL server, a UDP balancer, a media server) with its
// children. VELKARI_BENCH_SERVER_ARGS adds options to every instance
// (--local-sessions, say).
// VELKARI_BENCH_TARGET=ADDRESS:PORT sends the crowd to a service already running
// there (behind a balancer on other hosts, say) instead of starting instances;
// instances is then 0 and store is that service's store.
// With --channel-key FILE in VELKARI_BENCH_SERVER_ARGS the crowd seals its
// conversations under the key in FILE.pub, as players given it do.
// VELKARI_BENCH_SOURCES=ADDRESS/COUNT binds the players' sockets to COUNT
// addresses from ADDRESS up, one after another, so a crowd on a test host comes
// from many addresses as real listeners do (the host must own them).
// A crowd larger than one process may hold sockets for (12,500 players, or the
// descriptor limit) is split over processes forked for it; the figures are the
// whole crowd's.

#include "../tests/support/freeport.h"
#include "passwords.h"
#include "platform/sealedsocket.h"
#include "sqlengine.h"
#include "store.h"
#include "wire/account.h"
#include "wire/banner.h"
#include "wire/connection.h"
#include "wire/station.h"
#include "wire/track.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace velkari;
using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double msSince(SteadyClock::time_point t)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

// 128 kbit/s is 16000 bytes per second. The library's files are sized by this figure and the
// listeners are paced by it, so the two must stay equal for a stream to last as long as its track:
// 180 s gives 2880000 bytes.
constexpr int kStreamBytesPerSecond = 128000 / 8;

// A library of tagged files as long as the tracks: the server reads tags and
// serves bytes, it never decodes, so the rest of each file is a sparse run of
// zeros that takes no disk.
void makeLibrary(const fs::path& root, std::uintmax_t bytesPerTrack)
{
    // Forty files whose titles all differ (0 to 9, 100 to 109 and so on up to 309). The rest of
    // their content is the same, so the title is what gives each file its own digest.
    for (int s = 0; s < 4; ++s) {
        const fs::path dir = root / ("station" + std::to_string(s));
        fs::create_directories(dir);
        for (int t = 0; t < 10; ++t) {
            std::string title = "Track " + std::to_string(s * 100 + t);
            std::string frame = "TIT2";
            // The frame's size counts the title and the one encoding byte before it: "Track 305"
            // has 9 characters, so n is 10. Only the low byte of the size is filled in, which
            // limits titles to short ones.
            const uint32_t n = static_cast<uint32_t>(title.size() + 1);
            frame += std::string{'\0', '\0', '\0', static_cast<char>(n), '\0', '\0', '\0'} + title;
            std::string tag = "ID3";
            // An ID3v2.3 header: version, revision, flags, then a four-byte size of which only the
            // last byte is used. That byte carries seven bits in this format, so the frame must
            // stay below 128 bytes; for "Track 305" it is 20.
            tag += std::string{'\3', '\0', '\0', '\0', '\0', '\0', static_cast<char>(frame.size())};
            const fs::path file = dir / ("t" + std::to_string(t) + ".mp3");
            // The temporary stream is closed at the end of this statement, so the size read on the
            // next line already includes all that was written.
            std::ofstream(file, std::ios::binary) << tag << frame << std::string(4096, '\xAB');
            // Files only ever grow here. With a track length of 0 they keep the tag and the 4096
            // filler bytes, so there is still something to stream.
            if (bytesPerTrack > fs::file_size(file))
                fs::resize_file(file, bytesPerTrack);
        }
    }
}

// The running hash is passed in and returned, so hashing a file in pieces gives the same result as
// hashing it in one go, wherever the pieces are split. That is why readStream can hash whatever
// each receive brings and still be compared with fileDigests.
uint64_t fnv1a(uint64_t h, const char* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // Without the cast a byte such as 0xAB could be sign-extended and change the upper bits of
        // the hash too.
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}
constexpr uint64_t kFnvStart = 14695981039346656037ull;

// Size and hash of every library file, to tell a whole stream from a cut one.
std::map<std::pair<std::uintmax_t, uint64_t>, std::string> fileDigests(const fs::path& root)
{
    // Keyed by size and hash, so a finished stream is looked up by what arrived and not by its
    // address. Two files with equal content would share one entry.
    std::map<std::pair<std::uintmax_t, uint64_t>, std::string> out;
    std::vector<char> buf(1 << 16);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        uint64_t h = kFnvStart;
        std::uintmax_t n = 0;
        // The last, shorter read sets the stream's fail state but still delivers bytes, so gcount
        // is asked as well. A file of 2880000 bytes takes 43 full reads and one of 61952 bytes.
        while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) {
            h = fnv1a(h, buf.data(), std::size_t(in.gcount()));
            n += std::uintmax_t(in.gcount());
        }
        out[{n, h}] = e.path().string();
    }
    return out;
}

// The CPU time of every process of a PostgreSQL cluster on this machine (its
// processes are all called postgres), in seconds.
double postgresCpuSeconds()
{
    double total = 0;
    const double tick = double(sysconf(_SC_CLK_TCK));
    if (DIR* dir = opendir("/proc")) {
        while (dirent* e = readdir(dir)) {
            if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])))
                continue;
            std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            std::getline(in, line);
            const std::size_t open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos ||
                line.substr(open + 1, close - open - 1) != "postgres")
                continue;
            std::istringstream rest(line.substr(close + 2));
            std::string field;
            unsigned long long utime = 0, stime = 0;
            for (int i = 3; i <= 13 && rest >> field; ++i) {
            }
            rest >> utime >> stime;
            total += double(utime + stime) / tick;
        }
        closedir(dir);
    }
    return total;
}

// The chosen and played reports the store holds, counted row by row (so that a
// server of any schema version can be measured).
std::pair<long, long> storedReports(const std::string& target)
{
    std::string error;
    if (!velkari::server::Store::open(target, error)) { // the tables, on a new store
        std::fprintf(stderr, "velkari-bench-server: cannot open the store: %s\n", error.c_str());
        return {-1, -1};
    }
    auto db = velkari::server::SqlEngine::open(target, error);
    auto s = db->statement("SELECT COALESCE(SUM(1 - reported), 0), COALESCE(SUM(reported), 0) "
                           "FROM plays");
    if (!s->step())
        return {-1, -1};
    return {long(s->integer(0)), long(s->integer(1))};
}

// The CPU time of every thread of a process, in seconds.
double cpuSeconds(pid_t pid)
{
    double total = 0;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(base.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            // The first number in schedstat is the time the thread has spent on a CPU, in
            // nanoseconds. A thread that ends between the listing and this read fails to open or
            // parse and adds nothing.
            std::ifstream in(base + "/" + e->d_name + "/schedstat");
            unsigned long long ns = 0;
            if (in >> ns)
                total += double(ns) / 1e9;
        }
        closedir(dir);
    }
    // Stays 0 when the process has no task directory. The total covers the threads alive at the
    // moment of the call; callers take the difference of two calls.
    return total;
}

// The processes of a tree: pid and all its descendants.
std::vector<pid_t> processTree(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* e = readdir(dir)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0)
                continue;
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(in, line);
            // pid (comm) state ppid: the name may hold spaces, so read after the last ')'.
            const auto close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            children.emplace(parent, pid);
        }
        closedir(dir);
    }
    std::vector<pid_t> out = {root};
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto [from, to] = children.equal_range(out[i]);
        for (auto it = from; it != to; ++it)
            out.push_back(it->second);
    }
    return out;
}

// A process tree whose CPU is counted between two readings; processes that
// started meanwhile (a new database backend) count from zero.
struct CountedTree
{
    std::string name;
    pid_t root = 0;
    std::map<pid_t, double> atStart;

    void start()
    {
        atStart.clear();
        for (pid_t pid : processTree(root))
            atStart[pid] = cpuSeconds(pid);
    }
    double used() const
    {
        double total = 0;
        for (pid_t pid : processTree(root)) {
            // A process that ended meanwhile (a host that died) is left out.
            if (kill(pid, 0) != 0)
                continue;
            auto it = atStart.find(pid);
            total += cpuSeconds(pid) - (it == atStart.end() ? 0.0 : it->second);
        }
        return total;
    }
};

std::vector<CountedTree> countedTrees()
{
    std::vector<CountedTree> out;
    const char* spec = std::getenv("VELKARI_BENCH_COUNT");
    std::istringstream in(spec ? spec : "");
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        if (eq == std::string::npos || std::atoi(item.c_str() + eq + 1) <= 0) {
            std::fprintf(stderr,
                         "velkari-bench-server: VELKARI_BENCH_COUNT: '%s' is not "
                         "NAME=PID\n",
                         item.c_str());
            continue;
        }
        out.push_back({item.substr(0, eq), std::atoi(item.c_str() + eq + 1), {}});
    }
    return out;
}

// One HTTP listener: fetches a stream and reads it no faster than its bit rate,
// to the end, as a player's network input does.
struct StreamResult
{
    std::string url;
    bool ok = false; // status 200 and the connection ended after the body
    std::string error;
    std::uintmax_t bytes = 0;
    uint64_t hash = kFnvStart;
    double seconds = 0;
    // Set last by the listener's thread and polled by main while it drains. Main reads the results
    // themselves only after joining the thread. The atomic also makes the struct impossible to
    // copy or move, so main holds each one by pointer.
    std::atomic<bool> finished{false};
};

void readStream(StreamResult& r)
{
    // Splits the address, connects, sends one GET and then reads in two stages: the headers as
    // fast as they come, the body at the stream's bit rate. Each way out either sets r.ok or
    // leaves a reason in r.error.
    const auto started = SteadyClock::now();
    std::string rest = r.url.rfind("http://", 0) == 0 ? r.url.substr(7) : "";
    const auto slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash),
                      path = slash == std::string::npos ? "/" : rest.substr(slash);
    const auto colon = hostPort.rfind(':');
    const std::string host = hostPort.substr(0, colon);
    const std::string port = colon == std::string::npos ? "80" : hostPort.substr(colon + 1);
    addrinfo hints{}, *ai = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    // The empty check comes first, so no lookup is made for it and there is no address list to
    // free on that way out.
    if (rest.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &ai) != 0) {
        r.error = "bad address";
        return;
    }
    const int fd = socket(ai->ai_family, SOCK_STREAM, 0);
    const bool connected = fd >= 0 && connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
    // The list is needed up to connect and no further, so it is freed here once for both outcomes.
    freeaddrinfo(ai);
    if (!connected) {
        r.error = "cannot connect";
        if (fd >= 0)
            close(fd);
        return;
    }
    // The body's end is recognised by the connection closing, not by a length header, so the
    // request has to ask for the connection to be closed.
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: " + hostPort + "\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string head;
    char buf[4096];
    bool inBody = false;
    std::uintmax_t allowed = 0;
    // The pacing clock starts before the first receive, so time spent waiting for the headers
    // counts towards the allowance.
    const auto bodyStart = SteadyClock::now();
    for (;;) {
        if (inBody) {
            // A second's worth ahead, then no faster than the bit rate.
            allowed = kStreamBytesPerSecond +
                      std::uintmax_t(msSince(bodyStart) / 1000 * kStreamBytesPerSecond);
            // After 2.5 s the allowance is 16000 + 40000 = 56000 bytes. A listener that has used
            // it up sleeps 100 ms, in which 1600 more bytes become due.
            if (r.bytes >= allowed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
        }
        // The check above leaves at least one byte of allowance here. That matters because a
        // receive of zero bytes returns 0, which would look like the end of the stream.
        const std::size_t want =
            inBody ? std::min<std::uintmax_t>(sizeof buf, allowed - r.bytes) : sizeof buf;
        const ssize_t n = recv(fd, buf, want, 0);
        if (n <= 0) {
            // True only for an orderly close after the body began. A body cut short by an orderly
            // close passes too, so main also compares the size and the hash.
            r.ok = inBody && n == 0;
            if (!r.ok && r.error.empty())
                r.error = n == 0 ? "closed before the body" : "receive failed";
            break;
        }
        if (inBody) {
            r.hash = fnv1a(r.hash, buf, std::size_t(n));
            r.bytes += std::uintmax_t(n);
            continue;
        }
        head.append(buf, std::size_t(n));
        // The whole head is searched each time, since the blank line may be split between two
        // receives.
        const auto end = head.find("\r\n\r\n");
        if (end == std::string::npos)
            continue;
        // For any other status the first line of the answer becomes the error text that main
        // prints.
        if (head.rfind("HTTP/1.1 200", 0) != 0 && head.rfind("HTTP/1.0 200", 0) != 0) {
            r.error = head.substr(0, head.find("\r\n"));
            break;
        }
        inBody = true;
        // The receive that completes the headers may already carry the start of the body. Those
        // bytes must be hashed and counted, or no stream would match its file.
        const std::string body = head.substr(end + 4);
        r.hash = fnv1a(r.hash, body.data(), body.size());
        r.bytes += body.size();
    }
    close(fd);
    r.seconds = msSince(started) / 1000;
}

void listenToStream(StreamResult& r)
{
    // The flag is set here and not in readStream, so its early returns also count as finished and
    // main does not wait for them until its time limit.
    readStream(r);
    r.finished = true;
}

int freeUdpPort()
{
    return velkari::test::freeLoopbackPort(SOCK_DGRAM);
}

long rssKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        // The value after this key is in kB. Other lines are skipped up to their newline, and the
        // result is 0 if the process is gone or the key is not found.
        if (key == "VmRSS:") {
            long v = 0;
            in >> v;
            return v;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

// A player's connected socket as the player's own sealing layer takes it.
class FdSocket final : public velkari::DatagramSocket
{
public:
    explicit FdSocket(int fd) : m_fd(fd) {}
    int open(uint16_t) override { return 0; }
    int setPeer(const std::string&, uint16_t) override { return 0; }
    int send(std::span<const uint8_t> bytes) override
    {
        return ::send(m_fd, bytes.data(), bytes.size(), 0) < 0 ? errno : 0;
    }
    velkari::ReceiveResult receive(std::span<uint8_t> buffer) override
    {
        const ssize_t n = recv(m_fd, buffer.data(), buffer.size(), 0);
        return n > 0 ? velkari::ReceiveResult{static_cast<std::size_t>(n), 0, 0}
                     : velkari::ReceiveResult{};
    }
    void close() override {}
    bool isOpen() const override { return true; }
    uint16_t localPort() const override { return 0; }

private:
    int m_fd;
};

// The service's key when the servers were given --channel-key: every player
// seals its conversation under it.
std::optional<velkari::ChannelKey> g_serviceKey;

struct Player
{
    int fd = -1;
    // The socket the conversation goes through: sealed when the service's key is given.
    std::unique_ptr<FdSocket> raw;
    std::unique_ptr<velkari::SealedSocket> link;
    int32_t seq = 0;
    int32_t inbound = 0;
    struct Pending
    {
        std::vector<uint8_t> bytes;
        SteadyClock::time_point sent, first;
    };
    bool lost = false; // a request went unanswered for ten seconds
    int logins = 0;
    // Frames sent and not yet acknowledged, by number. The bytes are kept so that pump can send
    // exactly the same frame again.
    std::map<int32_t, Pending> pending;
    enum class Phase
    {
        LoggingIn,
        Registering,
        Listening
    } phase = Phase::LoggingIn;
    std::vector<int16_t> tracks;
    int queuedEvents = 0; // schedule events waiting for the "current track" to end
    bool playing = false; // between a chosen track and its stream address
    int16_t chosen = 0;
    // nextTrackAt starts at the clock's epoch, long past, so a player's first queued event starts
    // a track at the next sweep.
    SteadyClock::time_point choseAt, nextTrackAt, nextKeepAlive;
};

class Crowd
{
public:
    // Players first .. first + count of the whole crowd (a part of it runs in
    // each process when one process cannot hold every socket).
    Crowd(uint32_t address, uint16_t port, int count, double trackSeconds, int first = 0)
        : m_address(address), m_port(port), m_trackMs(trackSeconds * 1000),
          m_players(static_cast<std::size_t>(count)), m_first(static_cast<std::size_t>(first)),
          m_random(12345u + static_cast<unsigned>(first))
    {
        m_epoll = epoll_create1(0);
    }

    // Player i comes from sources.first + i % sources.second (none: any address).
    bool open(std::pair<uint32_t, uint32_t> sources = {0, 0})
    {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(m_port);
        server.sin_addr.s_addr = htonl(m_address);
        for (std::size_t i = 0; i < m_players.size(); ++i) {
            Player& p = m_players[i];
            p.fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            if (p.fd >= 0 && sources.second > 0) {
                sockaddr_in own{};
                own.sin_family = AF_INET;
                own.sin_addr.s_addr =
                    htonl(sources.first + static_cast<uint32_t>((m_first + i) % sources.second));
                if (bind(p.fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0)
                    return false;
            }
            if (p.fd < 0 || connect(p.fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
                return false;
            p.raw = std::make_unique<FdSocket>(p.fd);
            p.link = std::make_unique<velkari::SealedSocket>(*p.raw);
            p.link->setServiceKey(g_serviceKey);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = i;
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, p.fd, &ev);
        }
        return true;
    }

    // With accounts: each player logs in to its own, made beforehand, instead of
    // registering (the service lets one address open only a few new accounts).
    void loginAll(int perMs, const std::vector<std::string>& accounts = {})
    {
        m_accounts = accounts;
        m_withAccounts = !accounts.empty();
        for (std::size_t i = 0; i < m_players.size(); ++i) {
            logIn(m_players[i]);
            if (perMs > 0 && i % static_cast<std::size_t>(perMs) == 0)
                pump(1);
        }
    }

    void resetCounts() { sent = received = resent = tracksPlayed = keepAlives = 0; }

    // The addresses of a few players held after their welcome, to look for in
    // the services' logs.
    std::vector<std::string> heldAfterWelcome(std::size_t most) const
    {
        std::vector<std::string> out;
        for (const Player& p : m_players) {
            if (out.size() >= most)
                break;
            if (p.phase != Player::Phase::Registering)
                continue;
            sockaddr_in own{};
            socklen_t len = sizeof own;
            getsockname(p.fd, reinterpret_cast<sockaddr*>(&own), &len);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &own.sin_addr, text, sizeof text);
            out.push_back(std::string(text) + ":" + std::to_string(ntohs(own.sin_port)) + " (" +
                          std::to_string(p.pending.size()) + " pending)");
        }
        return out;
    }

    // Where the players that have not joined are held: login unanswered, login
    // acknowledged but no welcome yet, welcomed but no station yet.
    std::array<long, 3> notJoined() const
    {
        std::array<long, 3> n{};
        for (const Player& p : m_players) {
            if (p.phase == Player::Phase::LoggingIn)
                ++n[p.pending.count(1) ? 0 : 1];
            else if (p.phase == Player::Phase::Registering)
                ++n[2];
        }
        return n;
    }

    std::size_t listening() const
    {
        // No code moves a player back from Listening, so this count never falls and main can wait
        // for it to reach the whole crowd.
        return static_cast<std::size_t>(
            std::count_if(m_players.begin(), m_players.end(),
                          [](const Player& p) { return p.phase == Player::Phase::Listening; }));
    }

    // Runs the conversation for the given time, answering and retransmitting.
    void pump(int ms)
    {
        const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
        epoll_event events[256];
        uint8_t buffer[wire::kHeaderSize + wire::kMaxPayload + 1];
        while (SteadyClock::now() < end) {
            int n = epoll_wait(m_epoll, events, 256, 2);
            for (int e = 0; e < n; ++e) {
                Player& p = m_players[events[e].data.u64];
                for (;;) {
                    velkari::ReceiveResult r = p.link->receive(std::span(buffer, sizeof buffer));
                    if (r.length < wire::kHeaderSize)
                        break;
                    ++received;
                    onDatagram(p, std::span<const uint8_t>(buffer, r.length));
                }
            }
            const auto now = SteadyClock::now();
            for (Player& p : m_players) {
                bool givesUp = false;
                for (auto& [seq, pend] : p.pending) {
                    // Where the player gives up and logs in again.
                    if (now - pend.first >= std::chrono::seconds(10)) {
                        givesUp = true;
                        if (!p.lost && p.phase == Player::Phase::Listening) {
                            p.lost = true;
                            ++lostPlayers;
                        }
                    }
                    if (now - pend.sent >= std::chrono::seconds(2)) {
                        p.link->send(pend.bytes);
                        pend.sent = now;
                        ++sent;
                        ++resent;
                    }
                }
                // A joining player does, as the real one does; one that listened
                // counts as a lost session and is left as it is.
                if (givesUp && p.phase != Player::Phase::Listening) {
                    ++logInsAgain;
                    logIn(p);
                }
                if (choosing && p.phase == Player::Phase::Listening && !p.playing &&
                    p.queuedEvents > 0 && now >= p.nextTrackAt)
                    startTrack(p);
                if (p.phase == Player::Phase::Listening && now >= p.nextKeepAlive) {
                    send(p, wire::KeepAlive{static_cast<uint32_t>(msSince(m_started))});
                    p.nextKeepAlive = now + std::chrono::seconds(30);
                    ++keepAlives;
                }
            }
        }
    }

    void goodbyeAll()
    {
        for (Player& p : m_players) {
            send(p, wire::StationUsageReport{{{"stat", 1}}});
            send(p, wire::Goodbye{});
        }
        pump(500);
    }

    std::vector<double> latencies;
    long sent = 0, received = 0, resent = 0, tracksPlayed = 0, keepAlives = 0;
    long chosenSent = 0, playedSent = 0; // over the whole run, for the store's count
    bool choosing = true;                // false: no new tracks, the last ones settle
    long lostPlayers = 0;                // sessions a real player would have given up on
    long logInsAgain = 0;                // joins that waited 10 s and began again
    // Gates only the latencies and the collected stream addresses.
    bool measuring = false;
    // Stream addresses handed out while measuring, up to wantedStreams.
    std::vector<std::string> streams;
    std::size_t wantedStreams = 0;

private:
    // A new conversation each time: the service takes the same number again for
    // a repeat of the login it has.
    void logIn(Player& p)
    {
        const std::size_t i = std::size_t(&p - m_players.data());
        p.seq = p.inbound = 0;
        p.pending.clear();
        p.phase = Player::Phase::LoggingIn;
        wire::Login v;
        v.connectionNumber =
            static_cast<int32_t>(m_first + i + 1 + 1000000 * std::size_t(p.logins));
        ++p.logins;
        v.stationCode = "";
        if (i < m_accounts.size()) {
            v.userName = m_accounts[i];
            v.password = "pw";
        }
        send(p, v);
    }

    template <typename M> void send(Player& p, const M& m)
    {
        std::vector<uint8_t> bytes = wire::frame(m, ++p.seq);
        p.link->send(bytes);
        ++sent;
        p.pending[p.seq] = {std::move(bytes), SteadyClock::now(), SteadyClock::now()};
    }

    void ack(Player& p, int32_t seq)
    {
        std::vector<uint8_t> a = wire::ack(seq);
        p.link->send(a);
        ++sent;
    }

    void startTrack(Player& p)
    {
        --p.queuedEvents;
        p.chosen = p.tracks[m_random() % p.tracks.size()];
        p.playing = true;
        p.choseAt = SteadyClock::now();
        send(p, wire::TrackChosen{{static_cast<int16_t>(p.chosen)}});
        ++chosenSent;
        send(p, wire::Ready{});
    }

    void onDatagram(Player& p, std::span<const uint8_t> d)
    {
        const wire::Header header = *wire::readHeader(d);
        const int type = static_cast<int8_t>(header.type);
        const int32_t seq = header.seq;
        if (type == wire::kAckType) {
            p.pending.erase(seq);
            return;
        }
        if (seq <= p.inbound) {
            ack(p, seq);
            return;
        }
        if (seq != p.inbound + 1)
            return;
        p.inbound = seq;
        ack(p, seq);
        auto payload = d.subspan(wire::kHeaderSize);
        switch (type) {
        case 3: // welcome: register as a new listener
            if (p.phase == Player::Phase::LoggingIn) {
                p.phase = Player::Phase::Registering;
                // Unique per run: a second crowd on the same store registers too.
                const std::string name =
                    "load" + std::to_string(getpid()) + "x" +
                    std::to_string(m_first + std::size_t(&p - m_players.data()));
                if (!m_withAccounts)
                    send(p, wire::Register{0, 1, name, "pw", name + "@example.org", "DSL",
                                           "25 - 29", "Jazz", "12345"});
                send(p, wire::BannerRequest{});
                send(p, wire::SpeedClass{{0}});
            }
            break;
        case 7: {
            wire::StationInfo info;
            wire::decode(payload, info);
            p.tracks.clear();
            for (const wire::TrackRecord& t : info.tracks)
                p.tracks.push_back(t.trackId);
            if (!p.tracks.empty() && p.phase != Player::Phase::Listening) {
                p.phase = Player::Phase::Listening;
                // Keep-alives spread over the 30 s as players' starts spread them.
                p.nextKeepAlive =
                    SteadyClock::now() +
                    std::chrono::milliseconds(static_cast<long>(30000 * m_jitter(m_random)));
            }
            send(p, wire::Ready{});
            break;
        }
        case 17: { // a schedule event: track events wait for the current track
            wire::ScheduleEvent event;
            wire::decode(payload, event);
            if (event.kind == 0)
                ++p.queuedEvents;
            else
                send(p, wire::PaneEventStarted{{static_cast<int16_t>(event.eventId)}});
            break;
        }
        case 9: // the stream address of the chosen track
            if (p.playing) {
                if (measuring)
                    latencies.push_back(msSince(p.choseAt));
                if (measuring && streams.size() < wantedStreams) {
                    wire::PlayStream stream;
                    wire::decode(payload, stream);
                    streams.push_back(std::move(stream.url));
                }
                p.playing = false;
                ++tracksPlayed;
                send(p, wire::TrackPlayed{static_cast<int16_t>(p.chosen), "stat"});
                ++playedSent;
                // Tracks differ in length: players drift apart as real ones do
                // instead of choosing in lockstep.
                const double length = m_trackMs * (0.5 + m_jitter(m_random));
                p.nextTrackAt = SteadyClock::now() +
                                std::chrono::microseconds(static_cast<long>(length * 1000));
            }
            break;
        default:
            break;
        }
    }

    uint32_t m_address;
    bool m_withAccounts = false;
    std::vector<std::string> m_accounts;
    uint16_t m_port;
    double m_trackMs;
    std::vector<Player> m_players;
    std::size_t m_first;
    int m_epoll = -1;
    std::mt19937 m_random;
    SteadyClock::time_point m_started = SteadyClock::now();
    std::uniform_real_distribution<double> m_jitter{0.0, 1.0};
};

// A process may hold only so many sockets (one a player): past that the crowd
// is split over processes forked for it, each with its share of the players and
// of the source addresses. The first process runs the run's phases; the others
// follow them through memory they share with it, and leave their figures there.
enum class Phase : int
{
    Start,
    Join,
    Measure,
    Drain,
    Settle,
    Leave
};

constexpr std::size_t kMaxParts = 16;
constexpr std::size_t kMaxPartLatencies = 1 << 18;

struct PartFigures
{
    std::atomic<int> phaseSeen;
    std::atomic<long> listening, lost, logInsAgain, chosenSent, playedSent;
    std::atomic<long> notJoined[3];
    // Counted while measuring, left here as the part leaves that phase.
    long sent, received, resent, played, keepAlives;
    std::size_t latencyCount;
    double latencies[kMaxPartLatencies];
};

struct CrowdShare
{
    std::atomic<int> phase;
    PartFigures parts[kMaxParts];
};

CrowdShare* mapCrowdShare()
{
    void* m = mmap(nullptr, sizeof(CrowdShare), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                   -1, 0);
    return m == MAP_FAILED ? nullptr : new (m) CrowdShare{};
}

void leaveMeasuredFigures(const Crowd& crowd, PartFigures& f)
{
    f.sent = crowd.sent;
    f.received = crowd.received;
    f.resent = crowd.resent;
    f.played = crowd.tracksPlayed;
    f.keepAlives = crowd.keepAlives;
    f.latencyCount = std::min(crowd.latencies.size(), kMaxPartLatencies);
    std::copy_n(crowd.latencies.begin(), f.latencyCount, f.latencies);
}

// A part in a process of its own: it follows the first process's phases until
// the players leave.
[[noreturn]] void followPhases(Crowd& crowd, CrowdShare& share, PartFigures& f,
                               const std::vector<std::string>& accounts)
{
    auto phase = Phase::Start;
    for (;;) {
        const auto wanted = static_cast<Phase>(share.phase.load());
        if (wanted != phase) {
            phase = wanted;
            switch (phase) {
            case Phase::Start:
                break;
            case Phase::Join:
                crowd.loginAll(50, accounts);
                break;
            case Phase::Measure:
                crowd.resetCounts();
                crowd.measuring = true;
                break;
            case Phase::Drain:
                crowd.measuring = false;
                leaveMeasuredFigures(crowd, f);
                break;
            case Phase::Settle:
                crowd.choosing = false;
                break;
            case Phase::Leave:
                crowd.goodbyeAll();
                f.chosenSent = crowd.chosenSent;
                f.playedSent = crowd.playedSent;
                f.lost = crowd.lostPlayers;
                f.logInsAgain = crowd.logInsAgain;
                f.phaseSeen = static_cast<int>(phase);
                _exit(0);
            }
            f.phaseSeen = static_cast<int>(phase);
        }
        crowd.pump(50);
        f.listening = static_cast<long>(crowd.listening());
        const auto held = crowd.notJoined();
        for (std::size_t i = 0; i < held.size(); ++i)
            f.notJoined[i] = held[i];
        f.lost = crowd.lostPlayers;
        f.logInsAgain = crowd.logInsAgain;
        f.chosenSent = crowd.chosenSent;
        f.playedSent = crowd.playedSent;
    }
}

// The first process's view of the whole crowd: its own part and the others'.
class SplitCrowd
{
public:
    SplitCrowd(Crowd& own, CrowdShare* share, std::vector<pid_t> pids)
        : m_own(own), m_share(share), m_others(pids.size()), m_pids(std::move(pids))
    {
    }

    // Every part moves on; the first keeps its players talking until all have.
    // False when a part ended or did not follow in time.
    bool enter(Phase phase, double withinMs = 30000)
    {
        if (!m_share)
            return true;
        m_share->phase = static_cast<int>(phase);
        const auto since = SteadyClock::now();
        while (msSince(since) < withinMs) {
            bool all = true;
            for (std::size_t i = 0; i < m_others; ++i)
                all = all && m_share->parts[i].phaseSeen.load() == static_cast<int>(phase);
            if (all)
                return true;
            for (pid_t pid : m_pids)
                if (phase != Phase::Leave && waitpid(pid, nullptr, WNOHANG) != 0)
                    return false;
            m_own.pump(5);
        }
        std::fprintf(stderr, "velkari-bench-server: a part of the crowd does not answer\n");
        return false;
    }

    std::size_t listening() const
    {
        return m_own.listening() + std::size_t(sum(&PartFigures::listening));
    }
    long lost() const { return m_own.lostPlayers + sum(&PartFigures::lost); }
    long logInsAgain() const { return m_own.logInsAgain + sum(&PartFigures::logInsAgain); }
    std::array<long, 3> notJoined() const
    {
        std::array<long, 3> n = m_own.notJoined();
        for (std::size_t i = 0; i < m_others; ++i)
            for (std::size_t k = 0; k < n.size(); ++k)
                n[k] += m_share->parts[i].notJoined[k].load();
        return n;
    }
    long chosenSent() const { return m_own.chosenSent + sum(&PartFigures::chosenSent); }
    long playedSent() const { return m_own.playedSent + sum(&PartFigures::playedSent); }
    // What own counted while measuring (taken as the phase ended), and the others.
    long measured(long own, long PartFigures::*part) const
    {
        long total = own;
        for (std::size_t i = 0; i < m_others; ++i)
            total += m_share->parts[i].*part;
        return total;
    }
    std::vector<double> latencies() const
    {
        std::vector<double> all = m_own.latencies;
        for (std::size_t i = 0; i < m_others; ++i) {
            const PartFigures& f = m_share->parts[i];
            all.insert(all.end(), f.latencies, f.latencies + f.latencyCount);
        }
        return all;
    }

private:
    long sum(std::atomic<long> PartFigures::*field) const
    {
        long total = 0;
        for (std::size_t i = 0; i < m_others; ++i)
            total += (m_share->parts[i].*field).load();
        return total;
    }

    Crowd& m_own;
    CrowdShare* m_share;
    std::size_t m_others;
    std::vector<pid_t> m_pids;
};

// Accounts for players first .. first + count, made beforehand: a crowd from a
// few addresses would otherwise wait on the service's limits on new accounts.
bool makeAccounts(const std::string& store, const std::string& prefix, int first, int count,
                  std::vector<std::string>& accounts)
{
    std::string error;
    auto st = velkari::server::Store::open(store, error);
    if (!st) {
        std::fprintf(stderr, "velkari-bench-server: cannot open the store: %s\n", error.c_str());
        return false;
    }
    velkari::server::NewUser u;
    u.passwordHash = velkari::server::hashPassword("pw", velkari::server::HashCost::Minimum);
    for (int i = first; i < first + count; ++i) {
        u.name = prefix + std::to_string(i);
        if (st->createUser(u))
            accounts.push_back(u.name);
    }
    if (accounts.size() != std::size_t(count)) {
        std::fprintf(stderr, "velkari-bench-server: made %zu of %d accounts\n", accounts.size(),
                     count);
        return false;
    }
    return true;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Works on its own sorted copy. For 200 samples 0.99 picks index 198; 1.0 would give index 200
    // and is held at 199, the largest.
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    const int players = argc > 1 ? std::atoi(argv[1]) : 200;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 240;
    const double trackSeconds = argc > 3 ? std::atof(argv[3]) : 180.0;
    const int listeners = argc > 6 ? std::atoi(argv[6]) : 20;
    const bool fastHashes = argc > 7 && std::string(argv[7]) == "fast";
    if (players <= 0 || seconds <= 0 || trackSeconds < 0 || listeners < 0) {
        std::fprintf(stderr, "usage: velkari-bench-server [players] [seconds] [track-seconds] "
                             "[instances] [store] [listeners] [fast]\n");
        return 2;
    }

    const int instances = argc > 4 ? std::atoi(argv[4]) : 1;
    const char* target = std::getenv("VELKARI_BENCH_TARGET");
    uint32_t targetAddress = INADDR_LOOPBACK;
    int targetPort = 0;
    if (target) {
        const std::string t = target;
        in_addr a{};
        const auto colon = t.rfind(':');
        if (colon == std::string::npos || inet_pton(AF_INET, t.substr(0, colon).c_str(), &a) != 1 ||
            (targetPort = std::atoi(t.c_str() + colon + 1)) <= 0 || instances != 0) {
            std::fprintf(stderr, "velkari-bench-server: VELKARI_BENCH_TARGET is ADDRESS:PORT "
                                 "and instances 0\n");
            return 2;
        }
        targetAddress = ntohl(a.s_addr);
    } else if (instances < 1 || (instances > 1 && argc <= 5)) {
        std::fprintf(stderr, "velkari-bench-server: several instances need a shared store "
                             "(a postgresql:// address)\n");
        return 2;
    }

    char pattern[] = "/tmp/velkari-bench-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    makeLibrary(work / "lib", std::uintmax_t(trackSeconds * kStreamBytesPerSecond));
    const auto digests = fileDigests(work / "lib");
    const std::string store = argc > 5 && *argv[5] ? argv[5] : (work / "db").string();
    const std::string port = instances > 1 ? std::to_string(freeUdpPort()) : "0";
    const auto reportsBefore = storedReports(store);
    const bool onPostgres = store.rfind("postgres", 0) == 0;
    std::vector<pid_t> servers;
    for (int i = 0; i < instances; ++i) {
        const fs::path ready = work / ("ready" + std::to_string(i));
        pid_t pid = fork();
        if (pid == 0) {
            const std::string lib = (work / "lib").string(), readyFile = ready.string(),
                              max = std::to_string(players + 100);
            std::vector<const char*> args = {
                "velkari-server", "--library", lib.c_str(), "--store", store.c_str(), "--address",
                "127.0.0.1", "--port", port.c_str(), "--http-port", "0", "--ready-file",
                readyFile.c_str(), "--quiet", "--max-sessions", max.c_str(),
                // every simulated player and listener comes from 127.0.0.1
                "--max-sessions-per-address", max.c_str(), "--http-per-address", max.c_str()};
            if (instances > 1)
                args.push_back("--share-port");
            if (fastHashes)
                args.push_back("--fast-hashes");
            std::istringstream extra(std::getenv("VELKARI_BENCH_SERVER_ARGS")
                                         ? std::getenv("VELKARI_BENCH_SERVER_ARGS")
                                         : "");
            static std::vector<std::string> words;
            for (std::string w; extra >> w;)
                words.push_back(w);
            for (const std::string& w : words)
                args.push_back(w.c_str());
            args.push_back(nullptr);
            const char* binary = std::getenv("VELKARI_SERVER"); // another build, to compare
            execv(binary && *binary ? binary : VELKARI_SERVER_PATH,
                  const_cast<char* const*>(args.data()));
            _exit(127);
        }
        servers.push_back(pid);
    }
    const auto stopServers = [&] {
        for (pid_t pid : servers)
            kill(pid, SIGTERM);
        for (pid_t pid : servers)
            waitpid(pid, nullptr, 0);
    };
    int udp = targetPort;
    for (int i = 0; i < instances; ++i) {
        int seen = 0;
        for (int tries = 0; tries < 200 && seen == 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(work / ("ready" + std::to_string(i)));
            std::string word;
            if (in >> word && word.rfind("udp=", 0) == 0)
                seen = std::atoi(word.c_str() + 4);
        }
        if (seen == 0) {
            std::fprintf(stderr, "velkari-bench-server: server %d did not start\n", i + 1);
            stopServers();
            return 1;
        }
        udp = seen;
    }
    const pid_t server = servers.empty() ? 0 : servers.front();
    const long rssBefore = server ? rssKiB(server) : 0;
    // Each simulated player is a socket.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const int perProcess = int(std::min<rlim_t>(files.rlim_max - 1024, 12500));
    const int parts = (players + perProcess - 1) / perProcess;
    if (perProcess <= 0 || parts > int(kMaxParts)) {
        std::fprintf(stderr, "velkari-bench-server: %d players need more than %zu processes\n",
                     players, kMaxParts);
        stopServers();
        return 2;
    }
    const int ownCount = players / parts + (players % parts > 0 ? 1 : 0);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, rlim_t(ownCount) + 1024);
    setrlimit(RLIMIT_NOFILE, &files);

    std::pair<uint32_t, uint32_t> sources{0, 0};
    if (const char* given = std::getenv("VELKARI_BENCH_SOURCES")) {
        const std::string g = given;
        const auto slash = g.find('/');
        in_addr a{};
        const int count = slash == std::string::npos ? 0 : std::atoi(g.c_str() + slash + 1);
        if (count <= 0 || inet_pton(AF_INET, g.substr(0, slash).c_str(), &a) != 1) {
            std::fprintf(stderr, "velkari-bench-server: VELKARI_BENCH_SOURCES is ADDRESS/COUNT\n");
            stopServers();
            return 2;
        }
        sources = {ntohl(a.s_addr), static_cast<uint32_t>(count)};
    }
    const auto allCpu = [&] {
        double total = 0;
        for (pid_t pid : servers)
            total += cpuSeconds(pid);
        return total;
    };
    // A crowd from a few addresses (an attached service on other hosts) logs in
    // to accounts made first: the service would hold its registrations back.
    if (target)
        velkari::server::initPasswords();
    const std::string accountPrefix = "load" + std::to_string(getpid()) + "x";
    // With --channel-key among the servers' options the crowd seals its
    // conversations under the key the first server wrote beside its file.
    if (const char* extra = std::getenv("VELKARI_BENCH_SERVER_ARGS")) {
        std::istringstream words(extra);
        for (std::string w; words >> w;) {
            if (w != "--channel-key" || !(words >> w))
                continue;
            std::ifstream pub(w + ".pub");
            std::string text;
            pub >> text;
            g_serviceKey = velkari::ParseChannelKey(text);
            if (!g_serviceKey) {
                std::fprintf(stderr, "velkari-bench-server: no channel key in %s.pub\n", w.c_str());
                stopServers();
                return 2;
            }
        }
    }
    CrowdShare* share = parts > 1 ? mapCrowdShare() : nullptr;
    if (parts > 1 && !share) {
        std::fprintf(stderr, "velkari-bench-server: cannot share memory with the crowd's parts\n");
        stopServers();
        return 1;
    }
    // The first process takes the first share; parts 1.. run in processes of their own.
    std::vector<pid_t> others;
    for (int part = 1; part < parts; ++part) {
        const int first = part * ownCount, count = std::min(ownCount, players - first);
        share->parts[part - 1].phaseSeen = -1; // until its sockets are open
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            PartFigures& f = share->parts[part - 1];
            std::vector<std::string> accounts;
            if (target && !makeAccounts(store, accountPrefix, first, count, accounts))
                _exit(1);
            Crowd crowd(targetAddress, static_cast<uint16_t>(udp), count, trackSeconds, first);
            if (!crowd.open(sources)) {
                std::fprintf(stderr, "velkari-bench-server: cannot open %d sockets\n", count);
                _exit(1);
            }
            f.phaseSeen = static_cast<int>(Phase::Start);
            followPhases(crowd, *share, f, accounts);
        }
        if (pid > 0)
            others.push_back(pid);
    }
    const auto stopOthers = [&] {
        for (pid_t pid : others)
            kill(pid, SIGKILL);
        for (pid_t pid : others)
            waitpid(pid, nullptr, 0);
    };
    std::vector<std::string> accounts;
    Crowd crowd(targetAddress, static_cast<uint16_t>(udp), ownCount, trackSeconds);
    if ((target && !makeAccounts(store, accountPrefix, 0, ownCount, accounts)) ||
        !crowd.open(sources)) {
        std::fprintf(stderr, "velkari-bench-server: cannot open %d sockets\n", ownCount);
        stopOthers();
        stopServers();
        return 1;
    }
    SplitCrowd everyone(crowd, share, others);
    // Each part makes its accounts first: that takes a while on a replicated store.
    if (int(others.size()) != parts - 1 || !everyone.enter(Phase::Start, 600000)) {
        std::fprintf(stderr, "velkari-bench-server: a part of the crowd did not start\n");
        stopOthers();
        stopServers();
        return 1;
    }
    const double cpuAtStart = allCpu();
    const auto joinStart = SteadyClock::now();
    everyone.enter(Phase::Join);
    crowd.loginAll(50, accounts);
    // Until every player listens, or none more has for 20 s (the figures say how
    // many did).
    std::size_t joined = 0;
    auto lastJoin = SteadyClock::now();
    double toldMs = 0;
    const auto tellJoining = [&] {
        const auto held = everyone.notJoined();
        std::fprintf(stderr,
                     "joining at %5.1f s: %zu listening, %ld logins unanswered, %ld logins "
                     "acknowledged without a welcome, %ld welcomed without a station\n",
                     msSince(joinStart) / 1000, everyone.listening(), held[0], held[1], held[2]);
    };
    while (everyone.listening() < static_cast<std::size_t>(players) &&
           msSince(joinStart) < 600000 && msSince(lastJoin) < 20000) {
        crowd.pump(50);
        if (everyone.listening() > joined) {
            joined = everyone.listening();
            lastJoin = SteadyClock::now();
        }
        if (msSince(joinStart) - toldMs >= 2000) {
            toldMs = msSince(joinStart);
            tellJoining();
            for (const std::string& a : crowd.heldAfterWelcome(5))
                std::fprintf(stderr, "held after its welcome: %s\n", a.c_str());
        }
    }
    tellJoining();
    const double joinMs = msSince(joinStart);
    const double joinCpu = allCpu() - cpuAtStart;
    const long rssAfter = server ? rssKiB(server) : 0;

    crowd.resetCounts();
    crowd.measuring = true;
    everyone.enter(Phase::Measure);
    crowd.wantedStreams = std::size_t(listeners);
    std::vector<std::unique_ptr<StreamResult>> results;
    std::vector<std::thread> threads;
    std::vector<double> cpuBefore;
    for (pid_t pid : servers)
        cpuBefore.push_back(cpuSeconds(pid));
    const double postgresBefore = onPostgres ? postgresCpuSeconds() : 0;
    std::vector<CountedTree> trees = countedTrees();
    for (CountedTree& t : trees)
        t.start();
    const auto start = SteadyClock::now();
    while (msSince(start) < seconds * 1000.0) {
        crowd.pump(200);
        while (results.size() < crowd.streams.size()) {
            results.push_back(std::make_unique<StreamResult>());
            results.back()->url = crowd.streams[results.size() - 1];
            threads.emplace_back(listenToStream, std::ref(*results.back()));
        }
    }
    const double elapsed = msSince(start) / 1000;
    const double postgresCpu = onPostgres ? postgresCpuSeconds() - postgresBefore : 0;
    crowd.measuring = false;
    const long ownSent = crowd.sent, ownReceived = crowd.received, ownPlayed = crowd.tracksPlayed,
               ownKeepAlives = crowd.keepAlives, ownResent = crowd.resent;
    everyone.enter(Phase::Drain);
    std::vector<double> cpuUsed;
    double serverCpu = 0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        cpuUsed.push_back(cpuSeconds(servers[i]) - cpuBefore[i]);
        serverCpu += cpuUsed.back();
    }
    std::vector<double> treeCpu;
    for (const CountedTree& t : trees)
        treeCpu.push_back(t.used());
    const long fromCrowd = everyone.measured(ownSent, &PartFigures::sent),
               toCrowd = everyone.measured(ownReceived, &PartFigures::received),
               played = everyone.measured(ownPlayed, &PartFigures::played),
               keepAlives = everyone.measured(ownKeepAlives, &PartFigures::keepAlives),
               resent = everyone.measured(ownResent, &PartFigures::resent);
    const std::vector<double> latencies = everyone.latencies();
    // The listeners read to the end; the crowd keeps talking meanwhile.
    const auto drainStart = SteadyClock::now();
    for (;;) {
        bool done = true;
        for (const auto& r : results)
            done = done && r->finished;
        if (done || msSince(drainStart) > (trackSeconds * 1.6 + 60) * 1000)
            break;
        crowd.pump(200);
    }
    for (auto& t : threads)
        if (t.joinable())
            t.join();
    // The last reports are answered (and repeated where a datagram was lost)
    // before the players leave.
    crowd.choosing = false;
    everyone.enter(Phase::Settle);
    const auto settleStart = SteadyClock::now();
    while (msSince(settleStart) < 3000)
        crowd.pump(200);
    const std::size_t listeningAtEnd = everyone.listening();
    crowd.goodbyeAll();
    everyone.enter(Phase::Leave);
    const long lostPlayers = everyone.lost(), logInsAgain = everyone.logInsAgain(),
               chosenSent = everyone.chosenSent(), playedSent = everyone.playedSent();
    for (pid_t pid : others)
        waitpid(pid, nullptr, 0);

    stopServers();
    const auto reportsAfter = storedReports(store);
    fs::remove_all(work);

    int whole = 0;
    std::vector<double> streamSeconds;
    for (const auto& r : results) {
        const auto it = digests.find({r->bytes, r->hash});
        if (r->ok && it != digests.end()) {
            ++whole;
            streamSeconds.push_back(r->seconds);
        } else {
            std::fprintf(stderr, "stream %s: %s, %ju bytes%s\n", r->url.c_str(),
                         r->error.empty() ? "ended" : r->error.c_str(), r->bytes,
                         r->ok ? " that match no library file" : "");
        }
    }

    std::printf("instances                    %d, store %s\n", instances,
                store.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite");
    for (std::size_t i = 0; i < cpuUsed.size(); ++i)
        std::printf("instance %zu CPU               %.3f s per second\n", i + 1,
                    cpuUsed[i] / elapsed);

    std::printf("players                      %d (%zu listening, joined in %.0f ms, "
                "%.2f s of server CPU: %.1f ms per join)\n",
                players, listeningAtEnd, joinMs, joinCpu, joinCpu * 1000 / players);
    std::printf("passwords                    %s\n", fastHashes
                                                         ? "--fast-hashes (the least Argon2id cost)"
                                                         : "the service's real Argon2id cost");
    std::printf(
        "tracks played                %ld in %.1f s (mean track %.0f s, from %.0f to %.0f s)\n",
        played, elapsed, trackSeconds, trackSeconds * 0.5, trackSeconds * 1.5);
    std::printf("datagrams                    %.1f per second from the crowd (%ld keep-alives), "
                "%.1f per second from the server\n",
                double(fromCrowd) / elapsed, keepAlives, double(toCrowd) / elapsed);
    std::printf("retransmissions              %ld\n", resent);
    std::printf("logins again                 %ld (a join unanswered for 10 s begins again, "
                "as the player's does)\n",
                logInsAgain);
    std::printf("sessions lost                %ld (a listening player's request unanswered for "
                "10 s: the player would log in again)\n",
                lostPlayers);
    std::printf("server CPU                   %.4f s per second, %.1f us per datagram in or out "
                "(its own threads, HTTP streams included)\n",
                serverCpu / elapsed,
                fromCrowd + toCrowd > 0 ? serverCpu * 1e6 / double(fromCrowd + toCrowd) : 0.0);
    std::printf(
        "track chosen to stream       median %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n",
        percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0),
        latencies.size());
    std::printf("HTTP streams                 %d of %zu arrived whole at %d kbit/s, "
                "in %.0f to %.0f s\n",
                whole, results.size(), kStreamBytesPerSecond * 8 / 1000,
                streamSeconds.empty() ? 0.0 : percentile(streamSeconds, 0),
                streamSeconds.empty() ? 0.0 : percentile(streamSeconds, 1.0));
    const long chosenStored = reportsAfter.first - reportsBefore.first,
               playedStored = reportsAfter.second - reportsBefore.second;
    // More stored than sent is a report stored twice (a commit whose answer was
    // lost, written again), not one lost less.
    const long lostReports = std::max(0L, chosenSent - chosenStored) +
                             std::max(0L, playedSent - playedStored),
               twice = std::max(0L, chosenStored - chosenSent) +
                       std::max(0L, playedStored - playedSent);
    std::printf("reports stored               %ld of %ld chosen, %ld of %ld played (%ld lost, "
                "%ld stored twice)\n",
                chosenStored, chosenSent, playedStored, playedSent, lostReports, twice);
    if (onPostgres)
        std::printf("PostgreSQL CPU               %.3f s per second (every postgres process)\n",
                    postgresCpu / elapsed);
    const double per1000 = 1000.0 / players;
    double everything = serverCpu;
    std::printf("CPU per 1000 players         instances %.4f s per second",
                serverCpu / elapsed * per1000);
    for (std::size_t i = 0; i < trees.size(); ++i) {
        std::printf(", %s %.4f", trees[i].name.c_str(), treeCpu[i] / elapsed * per1000);
        everything += treeCpu[i];
    }
    std::printf(", all %.4f\n", everything / elapsed * per1000);
    std::printf("CPU in all                   %.4f s per second (cores) for %d players\n",
                everything / elapsed, players);
    std::printf("server memory                %ld KiB before, %ld KiB with the players: %.1f KiB "
                "per session\n",
                rssBefore, rssAfter, static_cast<double>(rssAfter - rssBefore) / players);
    return whole == int(results.size()) ? 0 : 1;
}
