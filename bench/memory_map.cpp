// Where the idle player's resident set goes: the player started as the peer
// benchmark starts it (local state, window shown, nothing playing), left to settle,
// then its resident set read from /proc/PID/status (VmRSS, the peer benchmark's
// figure: every touched page, shared or not) and /proc/PID/smaps, summed per mapping
// (a library's text, data and relro together; the heap; anonymous memory; thread
// stacks). Run it through scripts/test-services, which starts a private Xvfb and
// null sink.
//
//   velkari-bench-memory [rounds] [settle-seconds] [mappings-shown]
//   (VELKARI_BENCH_PLAYER=path measures another build)

#include "idle_player.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Figures are in kB, summed over the smaps entries that share one name. Pss counts a shared page
// only in part, divided among the processes that map it.
struct Sizes
{
    long rss = 0, privateKb = 0, sharedKb = 0, pss = 0;
};

// Keeps just the lines measured in kB, keyed by the text before the colon: "VmRSS:   51200 kB"
// gives out["VmRSS"] = 51200. If the process is gone the map stays empty, and main's lookups with
// [] then read 0.
std::map<std::string, long> statusFields(pid_t pid)
{
    std::map<std::string, long> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon != std::string::npos && line.find(" kB") != std::string::npos)
            out[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
    }
    return out;
}

// Rss per mapping name; anonymous mappings without a name are "[anon]".
std::map<std::string, Sizes> mappings(pid_t pid)
{
    std::map<std::string, Sizes> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string name;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        // A mapping's header starts with its address range, lower-case hex.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            // Field names such as Anonymous begin with a hex digit too, so the dash ahead of the
            // first space is what marks a header.
            std::istringstream head(line);
            std::string range, perms, offset, dev, inode;
            head >> range >> perms >> offset >> dev >> inode;
            // Taking the rest of the line, not one more word, keeps a path with spaces whole. When
            // only blanks are left, find_first_not_of returns npos and the erase empties the name.
            std::getline(head, name);
            name.erase(0, name.find_first_not_of(' '));
            if (name.empty())
                name = "[anon]";
            continue;
        }
        const auto colon = line.find(':');
        const std::string key = line.substr(0, colon);
        const long kb = std::atol(line.c_str() + colon + 1);
        // Fields belong to the last header read. A library mapped in several pieces adds up in one
        // entry: 400 kB of text and 20 kB of data under one path give an rss of 420.
        Sizes& s = out[name];
        if (key == "Rss")
            s.rss += kb;
        else if (key == "Pss")
            s.pss += kb;
        else if (key == "Private_Clean" || key == "Private_Dirty")
            s.privateKb += kb;
        else if (key == "Shared_Clean" || key == "Shared_Dirty")
            s.sharedKb += kb;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int settle = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
    const size_t shown = argc > 3 ? std::max(1, std::atoi(argv[3])) : 25;
    if (!std::getenv("VELKARI_TEST_DISPLAY")) {
        std::fprintf(stderr, "velkari-bench-memory: run it through scripts/test-services\n");
        return 2;
    }
    const std::string player = std::getenv("VELKARI_BENCH_PLAYER")
                                   ? std::getenv("VELKARI_BENCH_PLAYER")
                                   : VELKARI_PLAYER_PATH;
    char tmpl[] = "/tmp/velkari-bench-memory.XXXXXX";
    const std::string work = mkdtemp(tmpl);

    std::vector<double> rssMb;
    std::map<std::string, Sizes> last;
    std::map<std::string, long> lastStatus;
    for (int r = 0; r < rounds; ++r) {
        const std::string home = work + "/home-" + std::to_string(r);
        fs::create_directories(home + "/.config");
        if (!velkari::bench::writePlayerSettings(home + "/.config")) {
            std::fprintf(stderr, "velkari-bench-memory: could not write the settings\n");
            return 2;
        }
        const pid_t pid = velkari::bench::spawnPlayer(player, home, work + "/player.log");
        std::this_thread::sleep_for(std::chrono::seconds(settle));
        if (waitpid(pid, nullptr, WNOHANG) != 0) {
            std::fprintf(stderr, "velkari-bench-memory: the player ended (see %s/player.log)\n",
                         work.c_str());
            return 1;
        }
        lastStatus = statusFields(pid);
        last = mappings(pid);
        rssMb.push_back(lastStatus["VmRSS"] / 1024.0);
        kill(-pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    std::sort(rssMb.begin(), rssMb.end());
    std::printf("VmRSS over %d rounds, MB: min %.2f / median %.2f / max %.2f\n", rounds,
                rssMb.front(), rssMb[rssMb.size() / 2], rssMb.back());
    std::printf("last round, kB: RssAnon %ld, RssFile %ld, RssShmem %ld\n", lastStatus["RssAnon"],
                lastStatus["RssFile"], lastStatus["RssShmem"]);

    std::vector<std::pair<std::string, Sizes>> sorted(last.begin(), last.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
    std::printf("\n%8s %8s %8s %8s  mapping (last round)\n", "Rss kB", "private", "shared", "Pss");
    for (size_t i = 0; i < sorted.size() && i < shown; ++i) {
        const auto& [name, s] = sorted[i];
        std::printf("%8ld %8ld %8ld %8ld  %s\n", s.rss, s.privateKb, s.sharedKb, s.pss,
                    name.c_str());
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
