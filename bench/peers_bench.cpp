// The whole player beside generic skinned players, each a real process on the same
// display and sound server: how long until its window shows, what it costs idle
// (CPU, wake-ups, resident memory) and what it costs playing one local 128 kbit/s
// file. The player also listens to the service (velkari-server on loopback with a
// library of that file's tracks, real password hashes): the time from its start to
// the first sound on the sink, and what a service track with its ticker and meter
// costs against the local file. Every contender runs in each round, the order
// rotated from round to round, one at a time. Run it through bench/peer-figures,
// which installs the peers and starts a private Xvfb and a null sink.
//
//   velkari-bench-peers [rounds] [seconds] [contender...]
//   (VELKARI_BENCH_PLAYER=path runs another build of the player; VELKARI_BENCH_BEFORE=path
//   adds an older build as the contender velkari-before; VELKARI_BENCH_FILE=path plays that
//   file, of any format, as the local file instead of the MP3 made here;
//   VELKARI_BENCH_PROFILE=dir leaves each window's cost by thread and a perf profile there)
//
// CPU is read from /proc/PID/task/*/schedstat (run time of every thread, in
// nanoseconds), so it is the process's own work whatever the machine's load;
// wake-ups are the context switches of every thread.

#include "../tests/support/freeport.h"
#include "platform/keystore.h"
#include "platform/secretstore.h"
#include "protocol/requests.h"
#include "protocol/servermessage.h"
#include "settings/settingsstore.h"
#include "state/settingsrecord.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Contender
{
    std::string name;
    std::vector<std::string> argv; // the file to play is appended for the playing row
    std::map<std::string, std::string> env;
    bool listens = false; // the player logged in to the service: its own rows
};

struct Usage
{
    double cpuSeconds = 0;
    long long switches = 0;
    // By thread: its name and id, its run time and context switches.
    std::map<std::string, std::pair<double, long long>> threads;
};

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every thread's run time and context switches; threads that ended are gone, so
// the figures are read while the process runs steadily.
Usage usageOf(pid_t pid)
{
    Usage u;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return u;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = base + "/" + e->d_name;
        unsigned long long runNs = 0;
        double cpu = 0;
        long long switches = 0;
        if (std::sscanf(readText(task + "/schedstat").c_str(), "%llu", &runNs) == 1)
            cpu = runNs / 1e9;
        std::istringstream status(readText(task + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
        std::string name = readText(task + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        u.cpuSeconds += cpu;
        u.switches += switches;
        u.threads[name + " " + e->d_name] = {cpu, switches};
    }
    closedir(dir);
    return u;
}

std::string runOutput(const std::string& command);

// A steady window of `seconds` over a running process: what it cost in it. With
// VELKARI_BENCH_PROFILE=dir each window also leaves, under the label, what every
// thread cost (label.threads) and a perf profile with call graphs (label.perf).
Usage windowOf(pid_t pid, int seconds, const std::string& label)
{
    const char* profile = std::getenv("VELKARI_BENCH_PROFILE");
    const std::string to = profile && *profile ? std::string(profile) + "/" + label : "";
    // A player run under callgrind (VELKARI_BENCH_PLAYER a wrapper) counts only the
    // window, dumped under the label.
    const bool counted = !to.empty() && std::getenv("VELKARI_BENCH_CALLGRIND");
    if (counted)
        runOutput("callgrind_control -z " + std::to_string(pid) + " >/dev/null 2>&1");
    const Usage a = usageOf(pid);
    if (counted) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        runOutput("callgrind_control -d '" + label + "' " + std::to_string(pid) +
                  " >/dev/null 2>&1");
    } else if (!to.empty() && std::getenv("VELKARI_BENCH_STRACE")) {
        // The system calls of every thread, counted (label.strace).
        runOutput("timeout -s INT " + std::to_string(seconds) + " strace -q -c -f -o '" + to +
                  ".strace' -p " + std::to_string(pid) + " 2>&1");
    } else if (to.empty()) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    } else {
        runOutput("perf record -q -g -F 2000 -o '" + to + ".perf' -p " + std::to_string(pid) +
                  " -- sleep " + std::to_string(seconds) + " 2>&1");
    }
    Usage b = usageOf(pid);
    Usage d;
    d.cpuSeconds = b.cpuSeconds - a.cpuSeconds;
    d.switches = b.switches - a.switches;
    if (!to.empty()) {
        std::ofstream out(to + ".threads");
        out << "thread, CPU-s per minute, wake-ups per second over " << seconds << " s\n";
        for (const auto& [name, after] : b.threads) {
            const auto before =
                a.threads.count(name) ? a.threads.at(name) : std::pair<double, long long>{0, 0};
            out << name << "  " << (after.first - before.first) * 60 / seconds << "  "
                << double(after.second - before.second) / seconds << "\n";
        }
    }
    return d;
}

double residentMb(pid_t pid)
{
    std::istringstream status(readText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.substr(6).c_str()) / 1024.0;
    return 0;
}

std::string runOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

pid_t spawn(const Contender& c, const std::vector<std::string>& extra, const std::string& log)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setsid();
    for (const auto& [k, v] : c.env)
        setenv(k.c_str(), v.c_str(), 1);
    std::FILE* out = std::fopen(log.c_str(), "a");
    if (out) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
    }
    std::vector<std::string> args = c.argv;
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    for (int i = 0; i < 60; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(50ms);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Seconds from the start until a window of the process is visible, polled.
std::optional<double> waitForWindow(pid_t pid, Clock::time_point started)
{
    const std::string command =
        "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    while (Clock::now() - started < 20s) {
        if (!runOutput(command).empty())
            return std::chrono::duration<double>(Clock::now() - started).count();
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// Still running, not a zombie that left its figures at zero.
bool alive(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

// Whether the process has a stream on the sound server right now.
bool playsSound(pid_t pid)
{
    const std::string out = runOutput("pactl list sink-inputs 2>/dev/null");
    return out.find("application.process.id = \"" + std::to_string(pid) + "\"") !=
           std::string::npos;
}

struct Figures
{
    std::map<std::string, std::map<int, double>> byRound; // row name -> round -> value
    int round = 0;
    void add(const std::string& row, double value) { byRound[row][round] = value; }
    std::vector<double> values(const std::string& row) const
    {
        std::vector<double> v;
        if (const auto r = byRound.find(row); r != byRound.end())
            for (const auto& [round, value] : r->second)
                v.push_back(value);
        return v;
    }
};

// Every start gets a fresh copy of the contender's home: a playlist saved by the
// last run would make the next idle start load (or resume) a track.
Contender freshHome(const Contender& c, const std::string& work)
{
    static int runs = 0;
    Contender fresh = c;
    const std::string home = work + "/run-" + std::to_string(++runs);
    fs::create_directories(c.env.at("HOME"));
    fs::copy(c.env.at("HOME"), home, fs::copy_options::recursive);
    for (auto& [key, value] : fresh.env)
        if (value.rfind(c.env.at("HOME"), 0) == 0)
            value = home + value.substr(c.env.at("HOME").size());
    return fresh;
}

// What the null sink plays, as its monitor records it: the moment the first sample
// above a whisper arrives after `armed()` was called. The recorder asks the sink for
// a few milliseconds of latency, which makes every stream on it answer requests that
// often: it records only while a start is measured, never in a steady window.
class SoundWatch
{
public:
    SoundWatch()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_recorder = fork();
        if (m_recorder == 0) {
            dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            execlp("parec", "parec", "-d", "null.monitor", "--raw", "--format=s16le",
                   "--channels=1", "--rate=22050", "--latency-msec=5", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        m_fd = fds[0];
        if (m_recorder > 0)
            m_thread = std::thread([this] { run(); });
    }
    ~SoundWatch()
    {
        m_stop = true;
        if (m_recorder > 0) {
            kill(m_recorder, SIGTERM);
            m_thread.join();
            waitpid(m_recorder, nullptr, 0);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Whether the monitor's samples flow (silence too): until they do, a first
    // sound would be late by the recorder's own start.
    bool recording() const
    {
        for (int i = 0; m_recorder > 0 && !m_flowing && i < 200; ++i)
            std::this_thread::sleep_for(25ms);
        return m_flowing;
    }
    void arm()
    {
        m_heardAt.store(Clock::time_point{});
        m_armed = true;
    }
    std::optional<Clock::time_point> heard() const
    {
        const Clock::time_point t = m_heardAt.load();
        return t == Clock::time_point{} ? std::nullopt : std::optional(t);
    }

private:
    static constexpr int kRate = 22050;
    void run()
    {
        const int fd = m_fd;
        int16_t buf[512];
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                return;
            const auto arrived = Clock::now();
            m_flowing = true;
            const int samples = int(n / 2);
            if (!m_armed || heard())
                continue;
            for (int i = 0; i < samples; ++i) {
                if (std::abs(int(buf[i])) > 300) {
                    // The sample sounded this long before its block arrived.
                    const auto before = std::chrono::duration<double>(double(samples - i) / kRate);
                    m_heardAt.store(arrived - std::chrono::duration_cast<Clock::duration>(before));
                    break;
                }
            }
        }
    }
    pid_t m_recorder = -1;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_flowing{false};
    std::atomic<Clock::time_point> m_heardAt{};
};

void measure(const Contender& template_, const std::string& file, int seconds,
             const std::string& logDir, Figures& f)
{
    const std::string log = logDir + "/" + template_.name + ".log";
    Contender c = freshHome(template_, logDir);
    // Idle: no file, the window up, a few seconds to settle, then a quiet window.
    {
        const auto started = Clock::now();
        const pid_t pid = spawn(c, {}, log);
        const auto mapped = waitForWindow(pid, started);
        if (mapped)
            f.add("start to window, ms", *mapped * 1000);
        std::this_thread::sleep_for(4s);
        const Usage u = windowOf(pid, seconds, c.name + "-idle-" + std::to_string(f.round));
        if (alive(pid)) {
            f.add("idle, CPU-s per minute", u.cpuSeconds * 60 / seconds);
            f.add("idle, wake-ups per second", double(u.switches) / seconds);
            f.add("idle, resident MB", residentMb(pid));
        } else {
            std::fprintf(stderr, "%s: ended by itself while idle (see %s)\n", c.name.c_str(),
                         log.c_str());
        }
        stop(pid);
    }
    // Playing the file: from the start to its first sound on the sink, then from a few
    // seconds in.
    c = freshHome(template_, logDir);
    {
        auto sound = std::make_unique<SoundWatch>();
        std::this_thread::sleep_for(300ms); // what the idle run played has left the sink
        if (sound->recording())
            sound->arm();
        const auto started = Clock::now();
        const pid_t pid = spawn(c, {file}, log);
        while (sound->recording() && !sound->heard() && alive(pid) && Clock::now() - started < 20s)
            std::this_thread::sleep_for(5ms);
        if (const auto heard = sound->heard())
            f.add("local file, start to first sound, ms",
                  std::chrono::duration<double, std::milli>(*heard - started).count());
        sound.reset();
        waitForWindow(pid, Clock::now());
        std::this_thread::sleep_for(4s);
        const Usage u =
            windowOf(pid, seconds, c.name + "-playing-local-" + std::to_string(f.round));
        if (alive(pid) && playsSound(pid)) {
            f.add("playing local file, CPU-s per minute", u.cpuSeconds * 60 / seconds);
            f.add("playing local file, wake-ups per second", double(u.switches) / seconds);
            f.add("playing local file, resident MB", residentMb(pid));
        } else {
            std::fprintf(stderr, "%s: no stream on the sound server while playing\n",
                         c.name.c_str());
        }
        stop(pid);
    }
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Logged in and listening: from the start to the first sound, then a steady window.
// Logged in and paused, as the desktop's media controls pause it: the face still
// runs its logo and ticker, the connection its keep-alive.
void measurePaused(const Contender& c, pid_t pid, int seconds, Figures& f)
{
    const std::string mpris = "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2."
                              "velkari /org/mpris/MediaPlayer2 ";
    runOutput(mpris + "org.mpris.MediaPlayer2.Player.Pause 2>&1");
    std::this_thread::sleep_for(3s);
    const std::string status =
        runOutput(mpris + "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player"
                          " string:PlaybackStatus 2>&1");
    if (status.find("\"Paused\"") == std::string::npos) {
        std::fprintf(stderr, "%s: did not pause: %s\n", c.name.c_str(), status.c_str());
        return;
    }
    const Usage u = windowOf(pid, seconds, c.name + "-paused-" + std::to_string(f.round));
    if (!alive(pid))
        return;
    f.add("logged in, paused, CPU-s per minute", u.cpuSeconds * 60 / seconds);
    f.add("logged in, paused, wake-ups per second", double(u.switches) / seconds);
}

void measureListening(const Contender& template_, int seconds, const std::string& logDir,
                      Figures& f)
{
    auto sound = std::make_unique<SoundWatch>();
    if (!sound->recording()) {
        std::fprintf(stderr, "velkari-bench-peers: parec cannot record the null sink\n");
        return;
    }
    const std::string log = logDir + "/" + template_.name + ".log";
    const Contender c = freshHome(template_, logDir);
    std::this_thread::sleep_for(300ms); // what the last contender played has left the sink
    sound->arm();
    const auto started = Clock::now();
    const pid_t pid = spawn(c, {}, log);
    while (!sound->heard() && alive(pid) && Clock::now() - started < 20s)
        std::this_thread::sleep_for(5ms);
    const auto heard = sound->heard();
    sound.reset();
    if (heard) {
        const double ms = std::chrono::duration<double, std::milli>(*heard - started).count();
        std::fprintf(stderr, "  first sound after %.0f ms\n", ms);
        f.add("service start to first sound, ms", ms);
        std::this_thread::sleep_for(4s);
        const Usage u =
            windowOf(pid, seconds, c.name + "-playing-service-" + std::to_string(f.round));
        if (alive(pid) && playsSound(pid)) {
            f.add("playing service track, CPU-s per minute", u.cpuSeconds * 60 / seconds);
            f.add("playing service track, wake-ups per second", double(u.switches) / seconds);
        } else
            std::fprintf(stderr, "%s: the service track stopped (see %s)\n", c.name.c_str(),
                         log.c_str());
        measurePaused(c, pid, seconds, f);
    } else {
        std::fprintf(stderr, "%s: no sound from the service within %.0f ms; its log:\n%s\n",
                     c.name.c_str(), msSince(started), readText(log).c_str());
        std::fprintf(stderr, "the service's log:\n%s\n", readText(logDir + "/service.log").c_str());
    }
    stop(pid);
}

struct Stats
{
    double min = 0, median = 0, max = 0;
};

std::optional<Stats> statsOf(std::vector<double> v)
{
    if (v.empty())
        return std::nullopt;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return Stats{v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// The ratio of two contenders' figures in each round both have one: the machine's
// pace drifts over minutes, and one round runs its contenders back to back.
std::optional<Stats> roundRatios(const Figures& mine, const std::string& mineRow,
                                 const Figures& peer, const std::string& peerRow)
{
    const auto m = mine.byRound.find(mineRow), p = peer.byRound.find(peerRow);
    if (m == mine.byRound.end() || p == peer.byRound.end())
        return std::nullopt;
    std::vector<double> ratios;
    for (const auto& [round, value] : m->second)
        if (const auto other = p->second.find(round); other != p->second.end() && other->second > 0)
            ratios.push_back(value / other->second);
    return statsOf(ratios);
}

int freeUdpPort()
{
    return velkari::test::freeLoopbackPort(SOCK_DGRAM);
}

bool writePlayerSettings(const std::string& configHome)
{
    using namespace velkari;
    SettingsRecord record{};
    SetDefaults(record);
    record.autoconnect = 0; // the local player's state, no dialog in front
    record.accountConfirmed = 1;
    setField(record.userName, "bench");
    DirectoryKeyStore keys(configHome + "/Velkari/Player");
    return keys.open() && keys.writeBinary(kPrefsValue, SettingsStore::encodeRecord(record));
}

// The service on loopback: velkari-server with one station of two long tracks.
struct Service
{
    pid_t pid = -1;
    int udp = 0, http = 0;
    int32_t userId = 0;
    ~Service()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool startService(Service& service, const std::string& work)
{
    const std::string ready = work + "/service-ready";
    service.pid = fork();
    if (service.pid == 0) {
        std::FILE* out = std::fopen((work + "/service.log").c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        const std::string library = work + "/library", db = work + "/service.db";
        execl(VELKARI_SERVER_PATH, "velkari-server", "--library", library.c_str(), "--db",
              db.c_str(), "--address", "127.0.0.1", "--port", "0", "--http-port", "0",
              "--ready-file", ready.c_str(), "--pane-every", "0", "--rescan-seconds", "0",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto started = Clock::now();
    while (Clock::now() - started < 20s) {
        if (std::sscanf(readText(ready).c_str(), "udp=%d http=%d", &service.udp, &service.http) ==
            2)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Registers a listener the way a player does, so the benchmark's player starts
// logged in (its record names the account) rather than at the form.
bool registerListener(Service& service, const std::string& name, const std::string& password)
{
    using namespace velkari;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(service.udp));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return false;
    timeval wait{0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    int32_t seq = 0, inbound = 0;
    const auto sendMessage = [&](const CServerMessage& m) {
        const std::vector<uint8_t> bytes = m.Frame(++seq);
        ::send(fd, bytes.data(), bytes.size(), 0);
        return bytes;
    };
    // Waits for a message type, acknowledging everything; the request goes again
    // every two seconds, as the player sends it.
    const auto await = [&](const std::vector<uint8_t>& request, int type) -> std::vector<uint8_t> {
        auto sent = Clock::now();
        const auto started = sent;
        uint8_t buffer[2048];
        while (Clock::now() - started < 20s) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 5) {
                if (Clock::now() - sent > 2s) {
                    ::send(fd, request.data(), request.size(), 0);
                    sent = Clock::now();
                }
                continue;
            }
            const int got = int8_t(buffer[0]);
            const auto s =
                int32_t(buffer[1] | buffer[2] << 8 | buffer[3] << 16 | uint32_t(buffer[4]) << 24);
            if (got == kAckType)
                continue;
            const std::vector<uint8_t> ack = FrameAck(s);
            ::send(fd, ack.data(), ack.size(), 0);
            if (s != inbound + 1)
                continue;
            inbound = s;
            if (got == type)
                return std::vector<uint8_t>(buffer, buffer + n);
        }
        return {};
    };
    constexpr int kWelcome = 3, kAccountAccepted = 14;
    CLoginMsg::Values login;
    login.connectionNumber = 1;
    bool ok = !await(sendMessage(CLoginMsg(login)), kWelcome).empty();
    if (ok) {
        const std::vector<uint8_t> accepted =
            await(sendMessage(CRegisterMsg({0, "female", name, password, name + "@example.org",
                                            "DSL", "25 - 29", "Jazz", "12345"})),
                  kAccountAccepted);
        // Its payload: whether the account is new (16 bits), then the user's number.
        ok = accepted.size() >= 11;
        if (ok)
            std::memcpy(&service.userId, accepted.data() + 7, 4);
    }
    sendMessage(CGoodbyeMsg());
    ::close(fd);
    return ok;
}

bool writeListenerSettings(const std::string& configHome, const Service& service,
                           const std::string& name, const std::string& password)
{
    using namespace velkari;
    SettingsRecord record{};
    SetDefaults(record);
    record.autoconnect = 1;
    record.accountConfirmed = 1;
    record.userId = service.userId;
    setField(record.userName, name);
    // The password is where the player keeps it: the session's keyring.
    KeyringSecretStore secrets;
    DirectoryKeyStore keys(configHome + "/Velkari/Player");
    return secrets.store(name, password) && keys.open() &&
           keys.writeBinary(kPrefsValue, SettingsStore::encodeRecord(record));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    std::vector<std::string> wanted;
    for (int i = 3; i < argc; ++i)
        wanted.emplace_back(argv[i]);

    const char* display = std::getenv("VELKARI_TEST_DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "velkari-bench-peers: run it through bench/peer-figures\n");
        return 2;
    }
    char tmpl[] = "/tmp/velkari-bench-peers.XXXXXX";
    const std::string work = mkdtemp(tmpl);
    const std::string runtime =
        std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string peerHomes =
        std::getenv("VELKARI_PEER_HOMES") ? std::getenv("VELKARI_PEER_HOMES") : work;

    // VELKARI_BENCH_FILE plays a file of another format instead of the MP3.
    const char* given = std::getenv("VELKARI_BENCH_FILE");
    const std::string file = given && *given ? std::string(given) : work + "/tone-128k.mp3";
    if (!(given && *given) &&
        std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + work +
                     "/t.wav' synth 300 pinknoise vol 0.3 && " + "lame --quiet -b 128 '" + work +
                     "/t.wav' '" + file + "' && rm '" + work + "/t.wav'")
                        .c_str()) != 0) {
        std::fprintf(stderr, "velkari-bench-peers: sox and lame could not make the file\n");
        return 2;
    }

    const auto homeEnv = [&](const std::string& home) {
        return std::map<std::string, std::string>{
            {"DISPLAY", display},
            {"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_RUNTIME_DIR", runtime},
            {"PULSE_SERVER", "unix:" + runtime + "/pulse/native"},
            {"QT_QPA_PLATFORM", "xcb"}};
    };
    const std::string playerHome = work + "/velkari";
    fs::create_directories(playerHome + "/.config");
    if (!writePlayerSettings(playerHome + "/.config")) {
        std::fprintf(stderr, "velkari-bench-peers: could not write the player's settings\n");
        return 2;
    }
    // Another build of the player (an older one, for figures before a change).
    const std::string player = std::getenv("VELKARI_BENCH_PLAYER")
                                   ? std::getenv("VELKARI_BENCH_PLAYER")
                                   : VELKARI_PLAYER_PATH;
    // Nothing answers on the service's port: the player stays local.
    std::vector<Contender> all{
        {"velkari",
         {player, "--server", "127.0.0.1:9", "--local-port", std::to_string(freeUdpPort())},
         homeEnv(playerHome)},
        {"audacious-gtk", {"audacious", "-G"}, homeEnv(peerHomes + "/audacious-gtk")},
        {"audacious-qt", {"audacious", "-Q"}, homeEnv(peerHomes + "/audacious-qt")},
        {"qmmp", {"qmmp"}, homeEnv(peerHomes + "/qmmp")},
    };
    // The service: the local file twice in one station, so its tracks are as long.
    Service service;
    const bool wantsService =
        wanted.empty() ||
        std::find(wanted.begin(), wanted.end(), "velkari-service") != wanted.end() ||
        std::find(wanted.begin(), wanted.end(), "velkari-service-before") != wanted.end();
    if (wantsService) {
        const std::string station = work + "/library/bench";
        for (const char* album : {"Album One", "Album Two"}) {
            fs::create_directories(station + "/" + album);
            fs::copy_file(file, station + "/" + album + "/01 " + album + ".mp3");
        }
        std::ofstream(station + "/station.ini") << "code = bnch\nname = Bench Station\n";
        const std::string listenerHome = work + "/velkari-service";
        fs::create_directories(listenerHome + "/.config");
        if (!startService(service, work) ||
            !registerListener(service, "bench" + std::to_string(getpid()), "tune4me") ||
            !writeListenerSettings(listenerHome + "/.config", service,
                                   "bench" + std::to_string(getpid()), "tune4me")) {
            std::fprintf(stderr,
                         "velkari-bench-peers: the service did not start or register "
                         "(see %s/service.log)\n",
                         work.c_str());
            return 2;
        }
        all.push_back({"velkari-service",
                       {player, "--server", "127.0.0.1:" + std::to_string(service.udp),
                        "--local-port", std::to_string(freeUdpPort()), "--web-base",
                        "http://127.0.0.1:" + std::to_string(service.http) + "/"},
                       homeEnv(listenerHome),
                       true});
    }
    // An older build beside this one, in the same rounds, for figures before a change.
    if (const char* before = std::getenv("VELKARI_BENCH_BEFORE"); before && *before) {
        for (const std::string name : {"velkari", "velkari-service"}) {
            const auto mine = std::find_if(all.begin(), all.end(),
                                           [&](const Contender& c) { return c.name == name; });
            if (mine == all.end())
                continue;
            Contender c = *mine;
            c.name = name + "-before";
            c.argv[0] = before;
            if (c.listens)
                c.argv[std::find(c.argv.begin(), c.argv.end(), "--local-port") - c.argv.begin() +
                       1] = std::to_string(freeUdpPort());
            all.insert(mine + 1, c);
        }
    }
    std::vector<Contender> contenders;
    for (const auto& c : all)
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), c.name) != wanted.end())
            contenders.push_back(c);

    std::map<std::string, Figures> figures;
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            const Contender& c = contenders[(i + r) % contenders.size()];
            std::fprintf(stderr, "round %d: %s\n", r + 1, c.name.c_str());
            figures[c.name].round = r;
            if (c.listens)
                measureListening(c, seconds, work, figures[c.name]);
            else
                measure(c, file, seconds, work, figures[c.name]);
        }
    }

    std::printf("%d rounds, %d s windows; min / median / max; ratio = velkari's median / peer's,"
                " and by round: min / median / max of the ratios within one round\n",
                rounds, seconds);
    const std::vector<std::string> rows{"start to window, ms",
                                        "idle, CPU-s per minute",
                                        "idle, wake-ups per second",
                                        "idle, resident MB",
                                        "local file, start to first sound, ms",
                                        "playing local file, CPU-s per minute",
                                        "playing local file, wake-ups per second",
                                        "playing local file, resident MB"};
    const auto print = [](const std::string& name, const Stats& s) {
        std::printf("  %-22s  %8.3f / %8.3f / %8.3f", name.c_str(), s.min, s.median, s.max);
    };
    // The ratio of the medians, then the ratios within each round.
    const auto printRatio = [](const Stats& mine, const Stats& other,
                               const std::optional<Stats>& byRound) {
        std::printf("   ratio %.2f", mine.median / other.median);
        if (byRound)
            std::printf(", by round %.2f / %.2f / %.2f", byRound->min, byRound->median,
                        byRound->max);
    };
    for (const auto& row : rows) {
        std::printf("\n%s\n", row.c_str());
        const auto mine = statsOf(figures["velkari"].values(row));
        for (const auto& c : contenders) {
            const auto s = statsOf(figures[c.name].values(row));
            if (c.listens)
                continue;
            if (!s) {
                std::printf("  %-22s  no figure\n", c.name.c_str());
                continue;
            }
            print(c.name, *s);
            if (mine && c.name != "velkari" && s->median > 0)
                printRatio(*mine, *s, roundRatios(figures["velkari"], row, figures[c.name], row));
            std::printf("\n");
        }
    }
    // The service's rows: its own figures, and a track's cost against the same
    // build playing the local file.
    // A row of the logged-in players: its title once, then each one's figures and
    // what `more` adds to them.
    const auto listenersRow = [&](const std::string& row, const char* note, const auto& more) {
        bool any = false;
        for (const auto& c : contenders) {
            if (!c.listens)
                continue;
            if (!any)
                std::printf("\n%s%s\n", row.c_str(), note);
            any = true;
            const auto s = statsOf(figures[c.name].values(row));
            if (!s) {
                std::printf("  %-22s  no figure\n", c.name.c_str());
                continue;
            }
            print(c.name, *s);
            more(c, *s);
        }
    };
    for (const std::string row :
         {"service start to first sound, ms", "playing service track, CPU-s per minute",
          "playing service track, wake-ups per second"}) {
        const bool playing = row.starts_with("playing");
        // The same figure of the same build playing the local file.
        const std::string localRow =
            playing ? "playing local file" + row.substr(std::string("playing service track").size())
                    : "";
        listenersRow(
            row, playing ? " (ratio: to the local file)" : "",
            [&](const Contender& c, const Stats& s) {
                const std::string local = c.name.substr(0, c.name.find("-service")) +
                                          c.name.substr(c.name.find("-service") + 8);
                const auto l = statsOf(figures[local].values(localRow));
                if (playing && l && l->median > 0)
                    printRatio(s, *l, roundRatios(figures[c.name], row, figures[local], localRow));
                std::printf("\n");
            });
    }
    // Logged in and paused against each peer at rest.
    for (const std::string row :
         {"logged in, paused, CPU-s per minute", "logged in, paused, wake-ups per second"}) {
        const std::string peerRow = row.find("CPU") != std::string::npos
                                        ? "idle, CPU-s per minute"
                                        : "idle, wake-ups per second";
        listenersRow(
            row, " (ratio: to each peer at rest)", [&](const Contender& c, const Stats& s) {
                std::printf("\n");
                for (const auto& peer : contenders) {
                    if (peer.listens || peer.name.starts_with("velkari"))
                        continue;
                    const auto p = statsOf(figures[peer.name].values(peerRow));
                    if (!p || p->median <= 0)
                        continue;
                    std::printf("    against %-14s", peer.name.c_str());
                    printRatio(s, *p,
                               roundRatios(figures[c.name], row, figures[peer.name], peerRow));
                    std::printf("\n");
                }
            });
    }
    std::printf("\nservice: velkari-server on loopback, real password hashes\n");
    std::error_code ec;
    if (std::getenv("VELKARI_BENCH_KEEP"))
        std::fprintf(stderr, "kept %s\n", work.c_str());
    else
        fs::remove_all(work, ec);
    return 0;
}
