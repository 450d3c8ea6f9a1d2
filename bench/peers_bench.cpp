// The whole player beside generic skinned players, each a real process on the same
// display and sound server: how long until its window shows, what it costs idle
// (CPU, wake-ups, resident memory) and what it costs playing one local 128 kbit/s
// file. Every contender runs in each round, the order rotated from round to round,
// one at a time. Run it through bench/peer-figures, which installs the peers and
// starts a private Xvfb and a null sink.
//
//   velkari-bench-peers [rounds] [seconds] [contender...]
//   (VELKARI_BENCH_PLAYER=path runs another build of the player; VELKARI_BENCH_BEFORE=path
//   adds an older build as the contender velkari-before)
//
// CPU is read from /proc/PID/task/*/schedstat (run time of every thread, in
// nanoseconds), so it is the process's own work whatever the machine's load;
// wake-ups are the context switches of every thread.

#include "platform/keystore.h"
#include "settings/settingsrecord.h"
#include "settings/settingsstore.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <optional>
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
};

struct Usage
{
    double cpuSeconds = 0;
    long long switches = 0;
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
        if (std::sscanf(readText(task + "/schedstat").c_str(), "%llu", &runNs) == 1)
            u.cpuSeconds += runNs / 1e9;
        std::istringstream status(readText(task + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
    }
    closedir(dir);
    return u;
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
    std::map<std::string, std::vector<double>> rows; // row name -> one value per round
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
            f.rows["start to window, ms"].push_back(*mapped * 1000);
        std::this_thread::sleep_for(4s);
        const Usage a = usageOf(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const Usage b = usageOf(pid);
        if (alive(pid)) {
            f.rows["idle, CPU-s per minute"].push_back((b.cpuSeconds - a.cpuSeconds) * 60 /
                                                       seconds);
            f.rows["idle, wake-ups per second"].push_back(double(b.switches - a.switches) /
                                                          seconds);
            f.rows["idle, resident MB"].push_back(residentMb(pid));
        } else {
            std::fprintf(stderr, "%s: ended by itself while idle (see %s)\n", c.name.c_str(),
                         log.c_str());
        }
        stop(pid);
    }
    // Playing the file, from a few seconds in.
    c = freshHome(template_, logDir);
    {
        const pid_t pid = spawn(c, {file}, log);
        waitForWindow(pid, Clock::now());
        std::this_thread::sleep_for(4s);
        const Usage a = usageOf(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const Usage b = usageOf(pid);
        if (alive(pid) && playsSound(pid))
            f.rows["playing local file, CPU-s per minute"].push_back((b.cpuSeconds - a.cpuSeconds) *
                                                                     60 / seconds);
        else
            std::fprintf(stderr, "%s: no stream on the sound server while playing\n",
                         c.name.c_str());
        stop(pid);
    }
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

// A UDP port on loopback that nothing held a moment ago.
int freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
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

    const std::string file = work + "/tone-128k.mp3";
    if (std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + work +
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
    // An older build beside this one, in the same rounds, for figures before a change.
    if (const char* before = std::getenv("VELKARI_BENCH_BEFORE"); before && *before) {
        Contender c = all.front();
        c.name = "velkari-before";
        c.argv[0] = before;
        all.insert(all.begin() + 1, c);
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
            measure(c, file, seconds, work, figures[c.name]);
        }
    }

    std::printf("%d rounds, %d s windows; min / median / max; ratio = velkari's median / peer's\n",
                rounds, seconds);
    const std::vector<std::string> rows{"start to window, ms", "idle, CPU-s per minute",
                                        "idle, wake-ups per second", "idle, resident MB",
                                        "playing local file, CPU-s per minute"};
    for (const auto& row : rows) {
        std::printf("\n%s\n", row.c_str());
        const auto mine = statsOf(figures["velkari"].rows[row]);
        for (const auto& c : contenders) {
            const auto s = statsOf(figures[c.name].rows[row]);
            if (!s) {
                std::printf("  %-14s  no figure\n", c.name.c_str());
                continue;
            }
            std::printf("  %-14s  %8.3f / %8.3f / %8.3f", c.name.c_str(), s->min, s->median,
                        s->max);
            if (mine && c.name != "velkari" && s->median > 0)
                std::printf("   ratio %.2f", mine->median / s->median);
            std::printf("\n");
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
