// velkari-bench-web: one velkari-server process and a crowd of web clients on
// loopback.
//   velkari-bench-web streams [listeners] [stream-seconds] [kbit/s]
//       every listener reads the same stream at its bit rate (after a 64 KiB
//       head start, as a player fills its buffer); prints how many got it to
//       the last byte and the time to the first byte of the last listener.
//   velkari-bench-web slow [connections] [seconds]
//       connections from 127.0.0.2 send their headers one byte every half second (and open
//       again when cut off) while a page is asked for ten times a second.
//   velkari-bench-web headers [connections] [lines]
//       connections each send a request with that many header lines.
//   velkari-bench-web hog [connections] [seconds]
//       connections from 127.0.0.2 ask for a stream and never read, while from
//       127.0.0.1 a page is asked for ten times a second and a stream's first
//       64 KiB once a second.
// The last three print the page's answer times and what timed out. Every mode
// prints the server's memory (RSS) at the start, its peak and its CPU time.
// $VELKARI_SERVER runs another server binary (for a before-and-after figure).

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

long rssKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long v = 0;
            in >> v;
            return v;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself contain spaces or parentheses, so the
    // split starts after the last one.
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::string field;
    // Skipping the parenthesis and the space makes fields[0] the process state, the third field of
    // the line. User and system time, the 14th and 15th, are therefore fields[11] and fields[12].
    for (char c : all.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else
            field += c;
    }
    if (fields.size() < 13)
        return 0;
    // Both times are in clock ticks: 250 + 50 ticks at 100 per second are 3 s.
    return static_cast<double>(std::stoll(fields[11]) + std::stoll(fields[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Owns the child process: leaving the scope, also by an early return, ends and reaps it. The peak
// is the largest of the samples taken, so a rise between two samples does not show.
struct Server
{
    pid_t pid = -1;
    int http = 0;
    long rssStart = 0, rssPeak = 0;

    void sample() { rssPeak = std::max(rssPeak, rssKiB(pid)); }
    ~Server()
    {
        // The check is needed because kill with -1 would signal every process this user may
        // signal, and 0 its own process group.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool startServer(Server& s, const fs::path& work)
{
    const char* binary = std::getenv("VELKARI_SERVER");
    // An empty variable counts as not set.
    const std::string path = binary && *binary ? binary : VELKARI_SERVER_PATH;
    const fs::path ready = work / "ready";
    s.pid = fork();
    // The child replaces itself with the server and gets past execl only if that failed. The
    // parent learns of this from the missing ready file.
    if (s.pid == 0) {
        const std::string lib = (work / "lib").string(), db = (work / "db").string(),
                          readyFile = ready.string();
        execl(path.c_str(), "velkari-server", "--library", lib.c_str(), "--db", db.c_str(),
              "--address", "127.0.0.1", "--port", "0", "--http-port", "0", "--ready-file",
              readyFile.c_str(), "--quiet", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits up to 10 s for two words in the ready file. The number in the second one starts after
    // five characters, and both ports are left to the system by passing 0.
    for (int i = 0; i < 200 && s.http == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(ready);
        std::string udp, http;
        if (in >> udp >> http)
            s.http = std::atoi(http.c_str() + 5);
    }
    // Taken once the server is up, so the start figure includes what starting costs.
    s.rssStart = s.rssPeak = rssKiB(s.pid);
    std::printf("server %s (pid %d) on http port %d, RSS %ld KiB\n", path.c_str(), s.pid, s.http,
                s.rssStart);
    return s.http > 0;
}

// `from` is the client's loopback address (127.0.0.1 when 0): the server gives
// each address a share of its connections.
int connectTo(int port, bool nonBlocking, int receiveBuffer = 0, uint32_t from = 0)
{
    const int fd =
        socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0)
        return -1;
    if (from != 0) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(from);
        if (bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
            close(fd);
            return -1;
        }
    }
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// One whole small request on a fresh connection; the seconds it took, or -1 after
// the time-out. A stream request counts as done at its first 64 KiB.
double timedPage(int port, double timeout, bool stream = false)
{
    const auto start = Clock::now();
    const int fd = connectTo(port, false);
    if (fd < 0)
        return -1;
    timeval tv{static_cast<time_t>(timeout),
               static_cast<suseconds_t>((timeout - static_cast<int>(timeout)) * 1e6)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const std::string request = std::string("GET ") +
                                (stream ? "/raved.cgi?track=1" : "/download/") +
                                " HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n";
    std::string got;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        while (!stream || got.size() < 65536) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    const double took = secondsSince(start);
    const bool whole = stream ? got.size() >= 65536 : got.find("</html>") != std::string::npos;
    if (got.rfind("HTTP/1.1 200", 0) != 0 || !whole || took >= timeout)
        return -1;
    return took;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // For ten values 0.5 picks index 5. The index is held at the last element, so 1.0 gives the
    // largest.
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

int streams(int listeners, int streamSeconds, int kbit)
{
    char pattern[] = "/tmp/velkari-bench-web-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    const std::size_t size =
        static_cast<std::size_t>(streamSeconds) * static_cast<std::size_t>(kbit) * 125;
    fs::create_directories(work / "lib" / "Long");
    {
        std::ofstream out(work / "lib" / "Long" / "long.mp3", std::ios::binary);
        std::string block(1 << 16, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31 + 7);
        for (std::size_t left = size; left > 0;) {
            const std::size_t n = std::min(left, block.size());
            out.write(block.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }
    Server server;
    if (!startServer(server, work))
        return 1;
    const double rate = kbit * 125.0; // bytes per second
    const std::size_t headStart = 64 * 1024;

    struct Listener
    {
        int fd = -1;
        bool sent = false, headersDone = false, ended = false;
        std::string head;
        std::size_t body = 0;
        double firstByte = -1; // seconds from the start
        double ended_at = 0;
    };
    std::vector<Listener> all(static_cast<std::size_t>(listeners));
    const std::string request =
        "GET /raved.cgi?track=1 HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n";
    const auto start = Clock::now();
    // 25 listeners an address, as households and offices would be.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i].fd = connectTo(server.http, true, 65536, 0x7f000100 + uint32_t(i / 25) + 1);
    std::vector<char> buffer(1 << 16);
    std::size_t active = all.size();
    auto lastSample = Clock::now();
    const double deadline = streamSeconds * 1.25 + 60;
    while (active > 0 && secondsSince(start) < deadline) {
        const double now = secondsSince(start);
        for (Listener& l : all) {
            if (l.ended || l.fd < 0)
                continue;
            if (!l.sent) {
                const ssize_t n = send(l.fd, request.data(), request.size(), MSG_NOSIGNAL);
                if (n == static_cast<ssize_t>(request.size()))
                    l.sent = true;
                else if (n < 0 && errno != EAGAIN && errno != ENOTCONN) {
                    l.ended = true;
                    --active;
                }
                continue;
            }
            std::size_t allowed = SIZE_MAX;
            if (l.headersDone) {
                const double may = static_cast<double>(headStart) + rate * (now - l.firstByte);
                allowed =
                    may > static_cast<double>(l.body) ? static_cast<std::size_t>(may) - l.body : 0;
            }
            while (allowed > 0) {
                const ssize_t n = recv(l.fd, buffer.data(), std::min(allowed, buffer.size()), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    l.ended = true;
                    l.ended_at = now;
                    --active;
                    break;
                }
                if (n < 0)
                    break;
                std::size_t used = static_cast<std::size_t>(n);
                if (!l.headersDone) {
                    l.head.append(buffer.data(), used);
                    const std::size_t end = l.head.find("\r\n\r\n");
                    if (end == std::string::npos)
                        continue;
                    l.headersDone = true;
                    l.body = l.head.size() - end - 4;
                    l.firstByte = now;
                    allowed = 0;
                    break;
                }
                l.body += used;
                allowed -= std::min(allowed, used);
            }
        }
        if (secondsSince(lastSample) >= 1) {
            lastSample = Clock::now();
            server.sample();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int whole = 0, cut = 0, never = 0;
    std::vector<double> firsts, cutAt;
    for (Listener& l : all) {
        if (l.firstByte < 0)
            ++never;
        else
            firsts.push_back(l.firstByte);
        if (l.body == size && l.head.rfind("HTTP/1.1 200", 0) == 0)
            ++whole;
        else if (l.firstByte >= 0) {
            ++cut;
            cutAt.push_back(static_cast<double>(l.body) / rate);
        }
        if (l.fd >= 0)
            close(l.fd);
    }
    std::printf("%d listeners, a %d s stream at %d kbit/s (%zu bytes), %.0f s in all\n", listeners,
                streamSeconds, kbit, size, secondsSince(start));
    std::printf("whole to the last byte: %d; cut short: %d (median at %.0f s of the stream); "
                "never a byte: %d\n",
                whole, cut, percentile(cutAt, 0.5), never);
    std::printf("first byte: median %.3f s, last listener %.3f s\n", percentile(firsts, 0.5),
                firsts.empty() ? 0.0 : *std::max_element(firsts.begin(), firsts.end()));
    std::printf("server RSS %ld KiB at start, %ld KiB peak; CPU %.1f s\n", server.rssStart,
                server.rssPeak, cpuSeconds(server.pid));
    fs::remove_all(work);
    return 0;
}

int slowOrHeavy(bool heavy, int connections, int amount)
{
    char pattern[] = "/tmp/velkari-bench-web-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    fs::create_directories(work / "lib" / "Jazz");
    std::ofstream(work / "lib" / "Jazz" / "a.mp3") << std::string(4096, 'a');
    Server server;
    if (!startServer(server, work))
        return 1;
    std::vector<int> fds(static_cast<std::size_t>(connections), -1);
    int cuts = 0;
    const std::string start = "GET / HTTP/1.1\r\nHost: b\r\n";
    const std::string line = "X-Slow: aaaa\r\n";
    std::vector<std::size_t> sentBytes(fds.size(), 0);
    auto open = [&](std::size_t i) {
        fds[i] = connectTo(server.http, false, 0, 0x7f000002); // another address than the pages
        if (fds[i] >= 0)
            send(fds[i], start.data(), start.size(), MSG_NOSIGNAL);
        sentBytes[i] = 0;
    };
    const auto begin = Clock::now();
    if (heavy) {
        // Each connection sends its whole request at once, from its own thread.
        std::vector<std::thread> senders;
        std::string lines;
        for (int i = 0; i < amount; ++i)
            lines += "X-" + std::to_string(i) + ": v\r\n";
        lines += "\r\n";
        for (std::size_t i = 0; i < fds.size(); ++i)
            senders.emplace_back([&, i] {
                open(i);
                const char* p = lines.data();
                std::size_t left = lines.size();
                while (left > 0) {
                    const ssize_t n = send(fds[i], p, left, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    p += n;
                    left -= static_cast<std::size_t>(n);
                }
                sentBytes[i] = lines.size() - left;
            });
        for (auto& t : senders)
            t.join();
        server.sample();
        std::size_t whole = 0;
        for (std::size_t s : sentBytes)
            whole += s == lines.size();
        std::printf("%d connections sent %d header lines each: %zu were taken whole, %.1f s\n",
                    connections, amount, whole, secondsSince(begin));
    } else {
        for (std::size_t i = 0; i < fds.size(); ++i)
            open(i);
    }
    std::vector<double> times;
    int timeouts = 0;
    const double seconds = heavy ? 5 : amount;
    auto lastTrickle = Clock::now() - std::chrono::seconds(1);
    while (secondsSince(begin) < seconds) {
        if (!heavy && secondsSince(lastTrickle) >= 0.5) {
            lastTrickle = Clock::now();
            for (std::size_t i = 0; i < fds.size(); ++i) {
                const char c = line[sentBytes[i]++ % line.size()];
                char probe;
                if (fds[i] < 0 || send(fds[i], &c, 1, MSG_NOSIGNAL) != 1 ||
                    recv(fds[i], &probe, 1, MSG_DONTWAIT) == 0) {
                    if (fds[i] >= 0)
                        close(fds[i]);
                    ++cuts;
                    open(i);
                }
            }
        }
        const double took = timedPage(server.http, 5.0);
        if (took < 0)
            ++timeouts;
        else
            times.push_back(took);
        server.sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (heavy)
        std::this_thread::sleep_for(std::chrono::seconds(2));
    const long rssAfter = rssKiB(server.pid);
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
    if (!heavy)
        std::printf("%d connections trickling headers for %d s; the server cut them %d times\n",
                    connections, amount, cuts);
    std::printf("page requests: %zu answered (median %.1f ms, 99th %.1f ms, slowest %.1f ms), "
                "%d failed or took 5 s\n",
                times.size(), percentile(times, 0.5) * 1000, percentile(times, 0.99) * 1000,
                times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()) * 1000,
                timeouts);
    std::printf("server RSS %ld KiB at start, %ld KiB peak, %ld KiB after; CPU %.1f s\n",
                server.rssStart, server.rssPeak, rssAfter, cpuSeconds(server.pid));
    fs::remove_all(work);
    return 0;
}

int hog(int connections, int seconds)
{
    char pattern[] = "/tmp/velkari-bench-web-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    fs::create_directories(work / "lib" / "Jazz");
    std::ofstream(work / "lib" / "Jazz" / "a.mp3") << std::string(16 << 20, 'a');
    Server server;
    if (!startServer(server, work))
        return 1;
    const std::string request =
        "GET /raved.cgi?track=1 HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n";
    // One after another, each connected and asking before the next: the
    // listening queue never overflows, so every one reaches the server.
    std::vector<int> fds;
    const auto opening = Clock::now();
    for (int i = 0; i < connections && secondsSince(opening) < 60; ++i) {
        const int fd = connectTo(server.http, false, 4096, 0x7f000002);
        if (fd < 0)
            continue;
        timeval tv{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        fds.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int open = 0;
    for (int fd : fds) {
        char probe;
        if (recv(fd, &probe, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN)
            ++open;
    }
    std::printf("%zu connections from 127.0.0.2 asked for a stream and read nothing; "
                "%d still open after the requests\n",
                fds.size(), open);
    std::vector<double> pages, streams;
    int pageFails = 0, streamFails = 0;
    const auto begin = Clock::now();
    auto lastStream = begin - std::chrono::seconds(1);
    while (secondsSince(begin) < seconds) {
        if (secondsSince(lastStream) >= 1) {
            lastStream = Clock::now();
            const double took = timedPage(server.http, 5.0, true);
            if (took < 0)
                ++streamFails;
            else
                streams.push_back(took);
        }
        const double took = timedPage(server.http, 5.0);
        if (took < 0)
            ++pageFails;
        else
            pages.push_back(took);
        server.sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("pages from 127.0.0.1: %zu answered (median %.1f ms, 99th %.1f ms), %d failed\n",
                pages.size(), percentile(pages, 0.5) * 1000, percentile(pages, 0.99) * 1000,
                pageFails);
    std::printf("streams from 127.0.0.1, first 64 KiB: %zu (median %.1f ms, 99th %.1f ms), "
                "%d failed\n",
                streams.size(), percentile(streams, 0.5) * 1000, percentile(streams, 0.99) * 1000,
                streamFails);
    std::printf("server RSS %ld KiB at start, %ld KiB peak; CPU %.1f s\n", server.rssStart,
                server.rssPeak, cpuSeconds(server.pid));
    for (int fd : fds)
        close(fd);
    fs::remove_all(work);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const std::string mode = argc > 1 ? argv[1] : "streams";
    auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    if (mode == "streams")
        return streams(arg(2, 500), arg(3, 600), arg(4, 128));
    if (mode == "slow")
        return slowOrHeavy(false, arg(2, 200), arg(3, 20));
    if (mode == "headers")
        return slowOrHeavy(true, arg(2, 15), arg(3, 200000));
    if (mode == "hog")
        return hog(arg(2, 4100), arg(3, 30));
    std::fprintf(stderr,
                 "usage: velkari-bench-web streams|slow|headers|hog [count] [amount] [kbit/s]\n");
    return 2;
}
