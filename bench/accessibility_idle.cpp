// The idle player's processor time with a screen reader's accessibility bus and
// without, in one run: rounds alternate which goes first. Each player gets a
// session bus of its own; "with" also starts the desktop's accessibility bus on it
// (at-spi-bus-launcher), announces a screen reader as Orca does
// (ScreenReaderEnabled), and walks the player's tree once through AT-SPI as a
// screen reader does on arrival. Then the player is left alone, and its user and
// processor time over the measured seconds is read from /proc/PID/task/*/schedstat.
//
//   scripts/test-services build/bench/velkari-bench-accessibility [rounds] [settle-s] [measure-s]
//   (VELKARI_BENCH_PLAYER=path measures another build)

#include "idle_player.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Nanoseconds on a processor, all threads of the process together (schedstat is
// exact where /proc/PID/stat counts whole clock ticks, too coarse for an idle player).
long long cpuNs(pid_t pid)
{
    std::error_code ec;
    long long total = 0;
    bool any = false;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (in >> ns) {
            total += ns;
            any = true;
        }
    }
    return any ? total : -1;
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& bus, const std::string& log)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setsid();
    if (!bus.empty())
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    if (std::FILE* out = std::fopen(log.c_str(), "a")) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

int run(const std::vector<std::string>& argv, const std::string& bus, const std::string& log)
{
    const pid_t pid = spawn(argv, bus, log);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

struct Round
{
    double withMsPerMinute = 0;
    double withoutMsPerMinute = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int settle = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int measure = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
    if (!std::getenv("VELKARI_TEST_DISPLAY")) {
        std::fprintf(stderr, "velkari-bench-accessibility: run it through scripts/test-services\n");
        return 2;
    }
    const std::string player = std::getenv("VELKARI_BENCH_PLAYER")
                                   ? std::getenv("VELKARI_BENCH_PLAYER")
                                   : VELKARI_PLAYER_PATH;
    char tmpl[] = "/tmp/velkari-bench-a11y.XXXXXX";
    const std::string work = mkdtemp(tmpl);
    const std::string log = work + "/log";

    std::vector<Round> results(static_cast<size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool with = (r % 2 == 0) == (k == 0);
            const std::string dir = work + "/r" + std::to_string(r) + (with ? "-with" : "-without");
            fs::create_directories(dir + "/home/.config");
            const std::string socket = dir + "/bus";
            const std::string bus = "unix:path=" + socket;
            const pid_t daemon =
                spawn({"dbus-daemon", "--session", "--nofork", "--address", bus}, "", log);
            for (int i = 0; i < 100 && !fs::exists(socket); ++i)
                std::this_thread::sleep_for(50ms);
            pid_t launcher = 0;
            if (with) {
                launcher =
                    spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, bus, log);
                bool announced = false;
                for (int i = 0; i < 100 && !announced; ++i) {
                    announced =
                        run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                             "string:org.a11y.Status", "string:ScreenReaderEnabled",
                             "variant:boolean:true"},
                            bus, log) == 0;
                    if (!announced)
                        std::this_thread::sleep_for(100ms);
                }
                if (!announced) {
                    std::fprintf(stderr, "velkari-bench-accessibility: no accessibility bus (%s)\n",
                                 log.c_str());
                    return 1;
                }
            }
            if (!velkari::bench::writePlayerSettings(dir + "/home/.config"))
                return 2;
            const pid_t pid = velkari::bench::spawnPlayer(player, dir + "/home", log,
                                                          {{"DBUS_SESSION_BUS_ADDRESS", bus}});
            std::this_thread::sleep_for(std::chrono::seconds(settle));
            if (with)
                run({"/usr/bin/python3", VELKARI_SOURCE_DIR "/tests/e2e/accessible_tree.py", "walk",
                     std::to_string(pid)},
                    bus, work + "/walk.txt");
            std::this_thread::sleep_for(1s);
            const long long before = cpuNs(pid);
            std::this_thread::sleep_for(std::chrono::seconds(measure));
            const long long after = cpuNs(pid);
            if (before < 0 || after < 0) {
                std::fprintf(stderr, "velkari-bench-accessibility: the player ended (%s)\n",
                             log.c_str());
                return 1;
            }
            const double ms = double(after - before) / 1e6 * 60.0 / measure;
            (with ? results[size_t(r)].withMsPerMinute : results[size_t(r)].withoutMsPerMinute) =
                ms;
            std::printf("round %d %-8s %7.1f ms of CPU per minute\n", r + 1,
                        with ? "with" : "without", ms);
            std::fflush(stdout);
            stop(pid);
            if (launcher != 0)
                stop(launcher);
            stop(daemon);
        }
    }
    auto median = [&](bool with) {
        std::vector<double> v;
        for (const Round& r : results)
            v.push_back(with ? r.withMsPerMinute : r.withoutMsPerMinute);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("idle CPU, median of %d rounds of %d s: with the accessibility bus %.1f ms/min, "
                "without %.1f ms/min\n",
                rounds, measure, median(true), median(false));
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
