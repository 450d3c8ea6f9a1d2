// velkari-bench-logins: one velkari-server process (its log kept) and an attacking
// address on loopback, 127.0.0.1, while a real user logs in from 127.0.0.2.
//   velkari-bench-logins flood [seconds] [fake-players]
//       fake players log in without an account, each again and again, as fast
//       as they go: prints the sessions they got, the log the server wrote and
//       whether the real user still gets in.
//   velkari-bench-logins guess [seconds] [sockets] [shared]
//       the sockets guess the passwords of ten accounts, a new guess as soon as
//       the last is answered, while the real user logs in once a second (from
//       the guessers' own address when shared is 1, as behind one router): prints
//       the guesses answered and the real user's login times (a retransmission
//       comes after 2 s).
//   velkari-bench-logins register [seconds] [sockets]
//       the sockets register new accounts one after another, as fast as they
//       are answered, while the real user logs in once a second: prints the
//       accounts made a minute and the real user's login times.
//   velkari-bench-logins writes [seconds]
//       a logged-in player sends chosen tracks and artist visits as fast as
//       it can, and a web client asks for shop pages on
//       one kept connection: prints the rows each added to the store a minute.
// All print the server's memory (RSS) at the start and its peak.
// $VELKARI_SERVER runs another server binary (for a before-and-after figure).

#include "wire/account.h"
#include "wire/station.h"
#include "wire/track.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace velkari;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Reads word by word: a key, then the rest of its line is skipped unless the key matches. Gives 0
// once the process is gone or has no such entry.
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

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// One player's side of the link: numbered requests sent again every 2 s until
// acknowledged, everything that arrives acknowledged.
struct Peer
{
    int fd = -1;
    // seq is the last number sent, inbound the last one accepted in order; login() sets both back
    // to 0, while connection keeps counting up so each login of a peer carries a new number.
    int32_t seq = 0, inbound = 0, connection = 0;
    std::map<int32_t, std::pair<std::vector<uint8_t>, Clock::time_point>> pending;
    std::vector<int> arrived; // message types since the last login

    bool open(const char* localIp, uint16_t serverPort)
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, localIp, &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(serverPort);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
               connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    template <typename M> void send(const M& m)
    {
        std::vector<uint8_t> bytes = wire::frame(m, ++seq);
        ::send(fd, bytes.data(), bytes.size(), 0);
        pending[seq] = {std::move(bytes), Clock::now()};
    }
    void login(const std::string& name, const std::string& password)
    {
        seq = inbound = 0;
        pending.clear();
        arrived.clear();
        wire::Login v;
        v.connectionNumber = ++connection;
        v.userName = name;
        v.password = password;
        send(v);
    }
    // Reads what arrived and sends what is due again; false when nothing came.
    bool pump()
    {
        bool any = false;
        uint8_t buffer[2048];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n < 5)
                break;
            any = true;
            const wire::Header h =
                *wire::readHeader(std::span(buffer, static_cast<std::size_t>(n)));
            const int type = static_cast<int8_t>(h.type);
            const int32_t s = h.seq;
            if (type == wire::kAckType) {
                pending.erase(s);
                continue;
            }
            std::vector<uint8_t> a = wire::ack(s);
            ::send(fd, a.data(), a.size(), 0);
            if (s == inbound + 1) {
                inbound = s;
                arrived.push_back(type);
            }
        }
        const auto now = Clock::now();
        for (auto& [s, p] : pending)
            if (now - p.second >= std::chrono::seconds(2)) {
                ::send(fd, p.first.data(), p.first.size(), 0);
                p.second = now;
            }
        return any;
    }
    bool got(int type) const
    {
        return std::find(arrived.begin(), arrived.end(), type) != arrived.end();
    }
};

constexpr int kWelcome = 3, kWrongPassword = 13, kAccountAccepted = 14, kRegistrationError = 15;

struct Server
{
    pid_t pid = -1;
    int udp = 0, http = 0;
    fs::path db;
    fs::path log;
    long rssStart = 0, rssPeak = 0;
    // Ends and reaps the server on each way out of flood() and guess(), early returns too. The
    // check matters: kill() with -1, the value before a fork and after a failed one, would signal
    // every process the user may signal.
    ~Server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool startServer(Server& s, const fs::path& work, bool fastHashes)
{
    const char* binary = std::getenv("VELKARI_SERVER");
    const std::string path = binary && *binary ? binary : VELKARI_SERVER_PATH;
    fs::create_directories(work / "lib" / "Jazz");
    std::ofstream(work / "lib" / "Jazz" / "a.mp3") << std::string(4096, 'a');
    s.log = work / "server.log";
    s.db = work / "db";
    const fs::path ready = work / "ready";
    s.pid = fork();
    if (s.pid == 0) {
        const std::string lib = (work / "lib").string(), db = (work / "db").string(),
                          readyFile = ready.string();
        if (!freopen(s.log.c_str(), "w", stderr))
            _exit(126);
        std::vector<const char*> args = {
            "velkari-server", "--library", lib.c_str(), "--db",        db.c_str(), "--address",
            "127.0.0.1",      "--port",    "0",         "--http-port", "0",        "--ready-file",
            readyFile.c_str()};
        if (fastHashes)
            args.push_back("--fast-hashes");
        args.push_back(nullptr);
        execv(path.c_str(), const_cast<char* const*>(args.data()));
        _exit(127);
    }
    for (int i = 0; i < 200 && s.udp == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(ready);
        std::string udp, http;
        if (in >> udp >> http) {
            s.udp = std::atoi(udp.c_str() + 4);
            s.http = std::atoi(http.c_str() + 5);
        }
    }
    s.rssStart = s.rssPeak = rssKiB(s.pid);
    std::printf("server %s (pid %d) on udp port %d, RSS %ld KiB\n", path.c_str(), s.pid, s.udp,
                s.rssStart);
    return s.udp > 0;
}

// Logs in (registering when asked to) and waits for the answer; seconds taken,
// or -1 when refused or not answered within the time.
double logIn(Peer& p, const std::string& name, const std::string& password, bool create,
             double timeout)
{
    const auto start = Clock::now();
    if (create) {
        p.login("", "");
        while (!p.got(kWelcome) && secondsSince(start) < timeout) {
            p.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        p.send(wire::Register{0, 1, name, password, name + "@example.org", "DSL", "25 - 29", "Jazz",
                              "12345"});
        while (!p.got(kAccountAccepted) && !p.got(kRegistrationError) &&
               secondsSince(start) < timeout) {
            p.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return p.got(kAccountAccepted) ? secondsSince(start) : -1;
    }
    p.login(name, password);
    while (!p.got(kWelcome) && !p.got(kWrongPassword) && secondsSince(start) < timeout) {
        p.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return p.got(kWelcome) ? secondsSince(start) : -1;
}

// Has to run while the server lives and before the work folder is removed, as it reads the current
// RSS and the log.
void report(Server& server)
{
    std::error_code ec;
    const auto bytes = fs::file_size(server.log, ec);
    std::ifstream in(server.log);
    long lines = 0, heldBack = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lines;
        if (line.find("more lines held back") != std::string::npos)
            ++heldBack;
    }
    std::printf("server log: %ju bytes, %ld lines (%ld of them counts of held-back lines)\n",
                static_cast<uintmax_t>(bytes), lines, heldBack);
    std::printf("server RSS %ld KiB at start, %ld KiB peak, %ld KiB at the end\n", server.rssStart,
                server.rssPeak, rssKiB(server.pid));
}

int flood(int seconds, int fakes)
{
    char pattern[] = "/tmp/velkari-bench-logins-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    Server server;
    if (!startServer(server, work, true))
        return 1;
    std::vector<Peer> crowd(static_cast<std::size_t>(fakes));
    for (Peer& p : crowd)
        if (!p.open("127.0.0.1", static_cast<uint16_t>(server.udp)))
            return 1;
    const auto start = Clock::now();
    long logins = 0;
    // Kept apart from the peers because login() clears their list of arrivals; this way a peer
    // welcomed once counts as one session, however many of its logins are answered.
    std::vector<bool> welcomed(crowd.size(), false);
    while (secondsSince(start) < seconds) {
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            crowd[i].pump();
            if (crowd[i].got(kWelcome))
                welcomed[i] = true;
            crowd[i].login("", "");
            ++logins;
        }
        server.rssPeak = std::max(server.rssPeak, rssKiB(server.pid));
    }
    // No new logins now: 100 rounds of 10 ms give late answers at least a second to arrive.
    for (int round = 0; round < 100; ++round) {
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            crowd[i].pump();
            if (crowd[i].got(kWelcome))
                welcomed[i] = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const long sessions = std::count(welcomed.begin(), welcomed.end(), true);
    Peer real;
    real.open("127.0.0.2", static_cast<uint16_t>(server.udp));
    const double took = logIn(real, "", "", false, 12);
    std::printf("%d fake players from one address sent %ld logins in %d s; %ld got a session\n",
                fakes, logins, seconds, sessions);
    if (took >= 0)
        std::printf("a player from another address afterwards: welcomed in %.3f s\n", took);
    else
        std::printf("a player from another address afterwards: no answer in 12 s\n");
    report(server);
    fs::remove_all(work);
    return 0;
}

int guess(int seconds, int sockets, bool shared)
{
    char pattern[] = "/tmp/velkari-bench-logins-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    Server server;
    if (!startServer(server, work, false)) // the hashing cost a real service pays
        return 1;
    const uint16_t port = static_cast<uint16_t>(server.udp);
    // Each account from an address of its own: one address may make only a few at once.
    for (int i = 0; i <= 10; ++i) {
        Peer setup;
        setup.open(("127.0.1." + std::to_string(i + 1)).c_str(), port);
        const std::string name = i < 10 ? "victim" + std::to_string(i) : "bo";
        if (logIn(setup, name, i < 10 ? "right" : "pw", true, 10) < 0)
            std::printf("could not register %s\n", name.c_str());
    }
    std::vector<Peer> storm(static_cast<std::size_t>(sockets));
    for (Peer& p : storm)
        if (!p.open("127.0.0.1", port))
            return 1;
    long guesses = 0, answered = 0;
    for (std::size_t i = 0; i < storm.size(); ++i) {
        storm[i].login("victim" + std::to_string(i % 10), "guess" + std::to_string(++guesses));
    }
    Peer bo;
    bo.open(shared ? "127.0.0.1" : "127.0.0.2", port);
    std::vector<double> times;
    int refused = 0, unanswered = 0;
    const auto start = Clock::now();
    auto nextBo = start + std::chrono::seconds(1);
    bool boWaiting = false;
    auto boStart = Clock::now();
    while (secondsSince(start) < seconds) {
        for (std::size_t i = 0; i < storm.size(); ++i) {
            Peer& p = storm[i];
            p.pump();
            if (p.got(kWrongPassword) || p.got(kWelcome)) {
                ++answered;
                p.login("victim" + std::to_string(i % 10), "guess" + std::to_string(++guesses));
            }
        }
        if (!boWaiting && Clock::now() >= nextBo) {
            bo.login("bo", "pw");
            boStart = Clock::now();
            boWaiting = true;
        }
        if (boWaiting) {
            bo.pump();
            if (bo.got(kWelcome) || bo.got(kWrongPassword) || secondsSince(boStart) > 12) {
                if (bo.got(kWelcome))
                    times.push_back(secondsSince(boStart));
                else if (bo.got(kWrongPassword))
                    ++refused;
                else
                    ++unanswered;
                boWaiting = false;
                nextBo = Clock::now() + std::chrono::seconds(1);
            }
        }
        server.rssPeak = std::max(server.rssPeak, rssKiB(server.pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long retransmitted =
        std::count_if(times.begin(), times.end(), [](double t) { return t >= 2.0; });
    std::printf("%d sockets on one address guessed at ten accounts for %d s: %ld guesses "
                "answered (%.1f a second)\n",
                sockets, seconds, answered, static_cast<double>(answered) / seconds);
    std::printf("the real user's logins: %zu welcomed (median %.0f ms, slowest %.0f ms, %ld "
                "after a retransmission), %d refused, %d unanswered in 12 s\n",
                times.size(), percentile(times, 0.5) * 1000,
                times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()) * 1000,
                retransmitted, refused, unanswered);
    report(server);
    fs::remove_all(work);
    return 0;
}

// Rows in a table of the server's SQLite store, by the sqlite3 command.
long rowsOf(const fs::path& db, const std::string& table)
{
    const std::string command =
        "sqlite3 '" + db.string() + "' 'SELECT COUNT(*) FROM " + table + "'";
    FILE* out = popen(command.c_str(), "r");
    long n = -1;
    if (out) {
        if (std::fscanf(out, "%ld", &n) != 1)
            n = -1;
        pclose(out);
    }
    return n;
}

struct RealUser
{
    Peer peer;
    std::vector<double> times;
    int refused = 0, unanswered = 0;
    bool waiting = false;
    Clock::time_point started, next = Clock::now() + std::chrono::seconds(1);

    void step()
    {
        if (!waiting && Clock::now() >= next) {
            peer.login("bo", "pw");
            started = Clock::now();
            waiting = true;
        }
        if (!waiting)
            return;
        peer.pump();
        if (peer.got(kWelcome) || peer.got(kWrongPassword) || secondsSince(started) > 12) {
            if (peer.got(kWelcome))
                times.push_back(secondsSince(started));
            else if (peer.got(kWrongPassword))
                ++refused;
            else
                ++unanswered;
            waiting = false;
            next = Clock::now() + std::chrono::seconds(1);
        }
    }
    void print() const
    {
        std::printf("the real user's logins: %zu welcomed (median %.0f ms, slowest %.0f ms), %d "
                    "refused, %d unanswered in 12 s\n",
                    times.size(), percentile(times, 0.5) * 1000,
                    times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()) * 1000,
                    refused, unanswered);
    }
};

int registrations(int seconds, int sockets)
{
    char pattern[] = "/tmp/velkari-bench-logins-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    Server server;
    if (!startServer(server, work, false))
        return 1;
    const uint16_t port = static_cast<uint16_t>(server.udp);
    RealUser bo;
    bo.peer.open("127.0.0.2", port);
    if (logIn(bo.peer, "bo", "pw", true, 10) < 0)
        std::printf("could not register bo\n");
    const long before = rowsOf(server.db, "users");
    struct Signer
    {
        Peer peer;
        bool welcomed = false;
    };
    std::vector<Signer> crowd(static_cast<std::size_t>(sockets));
    for (Signer& c : crowd) {
        if (!c.peer.open("127.0.0.1", port))
            return 1;
        c.peer.login("", "");
    }
    long made = 0, names = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        for (Signer& c : crowd) {
            c.peer.pump();
            if (!c.welcomed && c.peer.got(kWelcome)) {
                c.welcomed = true;
                const std::string name = "n" + std::to_string(++names);
                c.peer.send(wire::Register{0, 1, name, "pw", name + "@example.org", "DSL",
                                           "25 - 29", "Jazz", "12345"});
            } else if (c.peer.got(kAccountAccepted) || c.peer.got(kRegistrationError)) {
                made += c.peer.got(kAccountAccepted);
                c.welcomed = false;
                c.peer.login("", "");
            }
        }
        bo.step();
        server.rssPeak = std::max(server.rssPeak, rssKiB(server.pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long rows = rowsOf(server.db, "users") - before;
    std::printf("%d sockets on one address registered for %d s: %ld accounts (%ld rows), %.1f a "
                "minute\n",
                sockets, seconds, made, rows, static_cast<double>(rows) * 60 / seconds);
    bo.print();
    report(server);
    fs::remove_all(work);
    return 0;
}

int writes(int seconds)
{
    char pattern[] = "/tmp/velkari-bench-logins-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    Server server;
    if (!startServer(server, work, true))
        return 1;
    Peer p;
    p.open("127.0.0.1", static_cast<uint16_t>(server.udp));
    if (logIn(p, "wri", "pw", true, 10) < 0) {
        std::printf("could not register\n");
        return 1;
    }
    const char* tables[] = {"plays", "artist_visits", "shop_visits"};
    std::map<std::string, long> before;
    for (const char* t : tables)
        before[t] = rowsOf(server.db, t);
    // The web client: a kept connection (a new one when the server closes it), a
    // request as soon as the last is answered.
    std::thread web([&] {
        const std::string request = "GET /start.html?store=1&track=1 HTTP/1.1\r\nHost: b\r\n\r\n";
        const auto start = Clock::now();
        char buffer[8192];
        while (secondsSince(start) < seconds) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(static_cast<uint16_t>(server.http));
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            timeval tv{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
                close(fd);
                break;
            }
            while (secondsSince(start) < seconds &&
                   ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
                std::string got;
                while (got.find("</html>") == std::string::npos) {
                    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    got.append(buffer, static_cast<std::size_t>(n));
                }
                if (got.find("Connection: close") != std::string::npos ||
                    got.find("</html>") == std::string::npos)
                    break;
            }
            close(fd);
        }
    });
    long sent = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        p.send(wire::TrackChosen{{1}});
        p.send(wire::ArtistInfo{{1}});
        sent += 2;
        p.pump();
        // As fast as the service takes them: a few unacknowledged at a time.
        while (p.pending.size() > 32 && secondsSince(start) < seconds) {
            p.pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        server.rssPeak = std::max(server.rssPeak, rssKiB(server.pid));
    }
    web.join();
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the writer's last batch
    std::printf("one session sent %ld reports in %d s; a web client asked for shop pages\n", sent,
                seconds);
    for (const char* t : tables) {
        const long rows = rowsOf(server.db, t) - before[t];
        std::printf("  %-14s %7ld rows, %9.1f a minute\n", t, rows,
                    static_cast<double>(rows) * 60 / seconds);
    }
    report(server);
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
    const std::string mode = argc > 1 ? argv[1] : "flood";
    auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    if (mode == "flood")
        return flood(arg(2, 20), arg(3, 6000));
    if (mode == "guess")
        return guess(arg(2, 20), arg(3, 300), arg(4, 0) != 0);
    if (mode == "register")
        return registrations(arg(2, 60), arg(3, 20));
    if (mode == "writes")
        return writes(arg(2, 20));
    std::fprintf(stderr, "usage: velkari-bench-logins flood|guess|register|writes [seconds] "
                         "[count]\n");
    return 2;
}
