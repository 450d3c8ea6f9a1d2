// velkari-bench-server: one velkari-server process and a crowd of simulated
// players on loopback, each running the normal conversation (login, registration,
// station, then track after track: the chosen track, the stream address, the
// track's details, the next schedule event, the played report).
//   velkari-bench-server [players] [seconds] [track-seconds] [instances] [store]
// Prints the datagrams per second the server handled, the time from a chosen
// track to its stream address (median, 99th percentile) and the server's memory
// per session. track-seconds is the mean time each simulated track "plays" before
// the player starts the next (lengths vary from half to one and a half times it);
// 0 runs flat out. With instances above 1, that many velkari-server processes share
// one UDP port (--share-port) and the store, which must then be a PostgreSQL
// address (bench/instances-figures makes a throw-away cluster for it); the CPU
// each instance used while measuring is printed too.

#include "protocol/requests.h"
#include "protocol/servermessage.h"
#include "protocol/stationmessages.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/epoll.h>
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

// A library of tagged files: the server reads tags and serves bytes, it never decodes.
void makeLibrary(const fs::path& root)
{
    for (int s = 0; s < 4; ++s) {
        const fs::path dir = root / ("station" + std::to_string(s));
        fs::create_directories(dir);
        for (int t = 0; t < 30; ++t) {
            std::string title = "Track " + std::to_string(s * 100 + t);
            std::string frame = "TIT2";
            const uint32_t n = static_cast<uint32_t>(title.size() + 1);
            frame += std::string{'\0', '\0', '\0', static_cast<char>(n), '\0', '\0', '\0'} + title;
            std::string tag = "ID3";
            tag += std::string{'\3', '\0', '\0', '\0', '\0', '\0', static_cast<char>(frame.size())};
            std::ofstream(dir / ("t" + std::to_string(t) + ".mp3"), std::ios::binary)
                << tag << frame << std::string(4096, '\xAB');
        }
    }
}

// User and system CPU seconds of a process so far.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) // state ... cmajflt
        fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A UDP port on loopback that nothing holds now.
int freeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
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

struct Player
{
    int fd = -1;
    int32_t seq = 0;
    int32_t inbound = 0;
    struct Pending
    {
        std::vector<uint8_t> bytes;
        SteadyClock::time_point sent;
    };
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
    SteadyClock::time_point choseAt, nextTrackAt;
};

class Crowd
{
public:
    Crowd(uint16_t port, int count, double trackSeconds)
        : m_port(port), m_trackMs(trackSeconds * 1000), m_players(static_cast<std::size_t>(count))
    {
        m_epoll = epoll_create1(0);
    }

    bool open()
    {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(m_port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (std::size_t i = 0; i < m_players.size(); ++i) {
            Player& p = m_players[i];
            p.fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            if (p.fd < 0 || connect(p.fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
                return false;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = i;
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, p.fd, &ev);
        }
        return true;
    }

    void loginAll(int perMs)
    {
        for (std::size_t i = 0; i < m_players.size(); ++i) {
            CLoginMsg::Values v;
            v.connectionNumber = static_cast<int32_t>(i + 1);
            v.stationCode = "";
            send(m_players[i], CLoginMsg(v));
            if (perMs > 0 && i % static_cast<std::size_t>(perMs) == 0)
                pump(1);
        }
    }

    std::size_t listening() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_players.begin(), m_players.end(),
                          [](const Player& p) { return p.phase == Player::Phase::Listening; }));
    }

    // Runs the conversation for the given time, answering and retransmitting.
    void pump(int ms)
    {
        const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
        epoll_event events[256];
        uint8_t buffer[kHeaderSize + kMaxPayload + 1];
        while (SteadyClock::now() < end) {
            int n = epoll_wait(m_epoll, events, 256, 2);
            for (int e = 0; e < n; ++e) {
                Player& p = m_players[events[e].data.u64];
                for (;;) {
                    ssize_t len = recv(p.fd, buffer, sizeof buffer, 0);
                    if (len < static_cast<ssize_t>(kHeaderSize))
                        break;
                    ++received;
                    onDatagram(p, std::span<const uint8_t>(buffer, static_cast<std::size_t>(len)));
                }
            }
            const auto now = SteadyClock::now();
            for (Player& p : m_players) {
                for (auto& [seq, pend] : p.pending) {
                    if (now - pend.sent >= std::chrono::seconds(2)) {
                        ::send(p.fd, pend.bytes.data(), pend.bytes.size(), 0);
                        pend.sent = now;
                        ++sent;
                        ++resent;
                    }
                }
                if (p.phase == Player::Phase::Listening && !p.playing && p.queuedEvents > 0 &&
                    now >= p.nextTrackAt)
                    startTrack(p);
            }
        }
    }

    void goodbyeAll()
    {
        for (Player& p : m_players) {
            send(p, CStationUsageMsg({{"stat", 1}}));
            send(p, CGoodbyeMsg());
        }
        pump(500);
    }

    std::vector<double> latencies;
    long sent = 0, received = 0, resent = 0, tracksPlayed = 0;
    bool measuring = false;

private:
    void send(Player& p, const CServerMessage& m)
    {
        std::vector<uint8_t> bytes = m.Frame(++p.seq);
        ::send(p.fd, bytes.data(), bytes.size(), 0);
        ++sent;
        p.pending[p.seq] = {std::move(bytes), SteadyClock::now()};
    }

    void ack(Player& p, int32_t seq)
    {
        std::vector<uint8_t> a = FrameAck(seq);
        ::send(p.fd, a.data(), a.size(), 0);
        ++sent;
    }

    void startTrack(Player& p)
    {
        --p.queuedEvents;
        p.chosen = p.tracks[m_random() % p.tracks.size()];
        p.playing = true;
        p.choseAt = SteadyClock::now();
        send(p, CTrackChosenMsg(p.chosen));
        send(p, CReadyMsg());
    }

    void onDatagram(Player& p, std::span<const uint8_t> d)
    {
        const int type = static_cast<int8_t>(d[0]);
        const int32_t seq =
            static_cast<int32_t>(d[1] | d[2] << 8 | d[3] << 16 | static_cast<uint32_t>(d[4]) << 24);
        if (type == kAckType) {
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
        auto payload = d.subspan(kHeaderSize);
        switch (type) {
        case 3: // welcome: register as a new listener
            if (p.phase == Player::Phase::LoggingIn) {
                p.phase = Player::Phase::Registering;
                const std::string name = "load" + std::to_string(&p - m_players.data());
                send(p, CRegisterMsg({0, "male", name, "pw", name + "@example.org", "DSL",
                                      "25 - 29", "Jazz", "12345"}));
                send(p, CBannerRequestMsg());
                send(p, CSpeedClassMsg(0));
            }
            break;
        case 7: {
            CStationInfoMsg info(payload);
            p.tracks.clear();
            for (int i = 0; i < info.trackCount; ++i)
                p.tracks.push_back(
                    static_cast<int16_t>(info.trackTable[i * 5] | info.trackTable[i * 5 + 1] << 8));
            if (!p.tracks.empty())
                p.phase = Player::Phase::Listening;
            send(p, CReadyMsg());
            break;
        }
        case 17: { // a schedule event: track events wait for the current track
            const int kind = payload.size() >= 2 ? payload[0] : 0;
            if (kind == 0)
                ++p.queuedEvents;
            else
                send(p, CPaneEventStartedMsg(payload.size() >= 6 ? payload[2] : 0));
            break;
        }
        case 9: // the stream address of the chosen track
            if (p.playing) {
                if (measuring)
                    latencies.push_back(msSince(p.choseAt));
                p.playing = false;
                ++tracksPlayed;
                send(p, CTrackPlayedMsg(p.chosen, "stat"));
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

    uint16_t m_port;
    double m_trackMs;
    std::vector<Player> m_players;
    int m_epoll = -1;
    std::mt19937 m_random{12345};
    std::uniform_real_distribution<double> m_jitter{0.0, 1.0};
};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    const int players = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const double trackSeconds = argc > 3 ? std::atof(argv[3]) : 1.0;
    if (players <= 0 || seconds <= 0 || trackSeconds < 0) {
        std::fprintf(stderr, "usage: velkari-bench-server [players] [seconds] [track-seconds]\n");
        return 2;
    }

    const int instances = argc > 4 ? std::atoi(argv[4]) : 1;
    if (instances < 1 || (instances > 1 && argc <= 5)) {
        std::fprintf(stderr, "velkari-bench-server: several instances need a shared store "
                             "(a postgresql:// address)\n");
        return 2;
    }

    char pattern[] = "/tmp/velkari-bench-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    makeLibrary(work / "lib");
    const std::string store = argc > 5 ? argv[5] : (work / "db").string();
    const std::string port = instances > 1 ? std::to_string(freeUdpPort()) : "0";
    std::vector<pid_t> servers;
    for (int i = 0; i < instances; ++i) {
        const fs::path ready = work / ("ready" + std::to_string(i));
        pid_t pid = fork();
        if (pid == 0) {
            const std::string lib = (work / "lib").string(), readyFile = ready.string(),
                              max = std::to_string(players + 100);
            std::vector<const char*> args = {"velkari-server", "--library", lib.c_str(), "--store",
                                             store.c_str(), "--address", "127.0.0.1", "--port",
                                             port.c_str(), "--http-port", "0", "--ready-file",
                                             readyFile.c_str(), "--fast-hashes", "--quiet",
                                             "--max-sessions", max.c_str(),
                                             // every simulated player comes from 127.0.0.1
                                             "--max-sessions-per-address", max.c_str()};
            if (instances > 1)
                args.push_back("--share-port");
            args.push_back(nullptr);
            execv(VELKARI_SERVER_PATH, const_cast<char* const*>(args.data()));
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
    int udp = 0;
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
    const pid_t server = servers.front();
    const long rssBefore = rssKiB(server);

    Crowd crowd(static_cast<uint16_t>(udp), players, trackSeconds);
    if (!crowd.open()) {
        std::fprintf(stderr, "velkari-bench-server: cannot open %d sockets\n", players);
        stopServers();
        return 1;
    }
    const auto joinStart = SteadyClock::now();
    crowd.loginAll(50);
    while (crowd.listening() < static_cast<std::size_t>(players) && msSince(joinStart) < 60000)
        crowd.pump(50);
    const double joinMs = msSince(joinStart);
    const long rssAfter = rssKiB(server);

    crowd.sent = crowd.received = crowd.resent = crowd.tracksPlayed = 0;
    crowd.measuring = true;
    std::vector<double> cpuBefore;
    for (pid_t pid : servers)
        cpuBefore.push_back(cpuSeconds(pid));
    const auto start = SteadyClock::now();
    crowd.pump(seconds * 1000);
    const double elapsed = msSince(start) / 1000;
    crowd.measuring = false;
    std::vector<double> cpuUsed;
    for (std::size_t i = 0; i < servers.size(); ++i)
        cpuUsed.push_back(cpuSeconds(servers[i]) - cpuBefore[i]);
    const long handled = crowd.sent, answered = crowd.received;
    crowd.goodbyeAll();

    stopServers();
    fs::remove_all(work);

    std::printf("instances                    %d, store %s\n", instances,
                store.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite");
    for (std::size_t i = 0; i < cpuUsed.size(); ++i)
        std::printf("instance %zu CPU               %.3f s per second\n", i + 1,
                    cpuUsed[i] / elapsed);

    std::printf("players                      %d (%zu listening, joined in %.0f ms)\n", players,
                crowd.listening(), joinMs);
    std::printf("tracks played                %ld in %.1f s (track length %.1f s)\n",
                crowd.tracksPlayed, elapsed, trackSeconds);
    std::printf("datagrams handled per second %.0f (received by the server), %.0f sent by it\n",
                static_cast<double>(handled) / elapsed, static_cast<double>(answered) / elapsed);
    std::printf("retransmissions              %ld\n", crowd.resent);
    std::printf(
        "track chosen to stream       median %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n",
        percentile(crowd.latencies, 0.5), percentile(crowd.latencies, 0.99),
        percentile(crowd.latencies, 1.0), crowd.latencies.size());
    std::printf("server memory                %ld KiB before, %ld KiB with the players: %.1f KiB "
                "per session\n",
                rssBefore, rssAfter, static_cast<double>(rssAfter - rssBefore) / players);
    return 0;
}
