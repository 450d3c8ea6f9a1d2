// Every local format through the audio engine, each against its own reference
// decoder: two minutes of a tone with noise in FLAC 16/44.1 and 24/96, Opus 128k,
// Vorbis q5, AAC 256k and MP3 128k, decoded to the null output as fast as it goes
// (the engine) and to nothing by `flac -d`, `opusdec`, `oggdec`, `ffmpeg` and
// `mpg123`. Prints CPU seconds per minute of audio of each and their ratio, the
// time from OpenInput and Play to the first block at the output (the first file of
// a format also opens its decoder module), and the engine process's resident
// memory after each format has played once. Then a playlist of 1,000 entries over
// a mix of files (some broken, some missing) is played entry by entry: each plays
// to its end or fails with its reason.
//
//   velkari-bench-formats [ROUNDS]
// The machine is shared: take the ratios, which are measured in one run.

#include "benchtools.h"
#include "playback/decoder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace velkari;
using bench::cpuSeconds;
using bench::selfCpu;
using Clock = std::chrono::steady_clock;

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

class EndWatcher final : public DecoderEvents
{
public:
    explicit EndWatcher(QEventLoop& loop) : m_loop(loop) {}
    void onPlayerState(int state) override
    {
        if (state == int(PlayerStateCode::EndOfInput) || state == int(PlayerStateCode::Stopped))
            m_loop.quit();
    }
    // A failed open is followed by a failed Play ("no input"): the open's reason is
    // the one kept, and the Play's ends the run.
    void onCommandFailed(int code, int error) override
    {
        if (code == int(ControlCode::OpenInput)) {
            failure = DecoderErrorString(error);
        } else if (code == int(ControlCode::Play)) {
            if (failure.empty())
                failure = DecoderErrorString(error);
            m_loop.quit();
        }
    }
    std::string failure;

private:
    QEventLoop& m_loop;
};

// The first block at the output: an output filter that notes the time.
std::atomic<int64_t> g_firstBlockNs{0};
int noteWrite(OutputFilterContext* c, int16_t* samples, int bytes, int rate, int channels, int r)
{
    int64_t none = 0;
    g_firstBlockNs.compare_exchange_strong(
        none, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                  .count());
    return c->next->write(c->next, samples, bytes, rate, channels, r);
}
int fillNote(OutputFilterDescriptor* d)
{
    d->name = [] { return "first block"; };
    d->write = &noteWrite;
    return 0;
}

struct Run
{
    double cpu = 0;
    double firstMs = 0;
    std::string failure;
};

Run engineRun(CPlayerEvents& player, QEventLoop& loop, EndWatcher& watcher, const std::string& file)
{
    watcher.failure.clear();
    g_firstBlockNs = 0;
    const double cpu0 = selfCpu();
    const auto t0 = Clock::now();
    SendControl(player.ControlHandle(), ControlMessage::OpenInput(file));
    SendControl(player.ControlHandle(), ControlCode::Play);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    Run r;
    r.cpu = selfCpu() - cpu0;
    r.failure = watcher.failure;
    const int64_t first = g_firstBlockNs.load();
    r.firstMs = first ? double(first - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           t0.time_since_epoch())
                                           .count()) /
                            1e6
                      : -1;
    return r;
}

double commandCpu(const std::string& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", (command + " >/dev/null 2>&1").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage r{};
    wait4(pid, &status, 0, &r);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        return -1;
    }
    return cpuSeconds(r);
}

bool sh(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct Format
{
    const char* name;
    const char* file;
    const char* encode;    // from %w (44.1 kHz 16-bit) or %h (96 kHz 24-bit) to %o
    const char* reference; // decodes %o to nothing
};
const Format kFormats[] = {
    {"FLAC 16/44.1", "a.flac", "flac -s -f -o %o %w", "flac -s -d -c %o"},
    {"FLAC 24/96", "b.flac", "flac -s -f -o %o %h", "flac -s -d -c %o"},
    {"Opus 128k", "c.opus", "opusenc --quiet --bitrate 128 %w %o", "opusdec --quiet %o -"},
    {"Vorbis q5", "d.ogg", "oggenc -Q -q 5 -o %o %w", "oggdec -Q -o /dev/null %o"},
    {"AAC 256k", "e.m4a", "ffmpeg -v error -y -i %w -c:a aac -b:a 256k %o",
     "ffmpeg -v error -i %o -f null -"},
    {"MP3 128k", "f.mp3", "lame --quiet -b 128 %w %o", "mpg123 -q -t %o"},
};

std::string fill(std::string command, const std::filesystem::path& dir, const char* file)
{
    const std::pair<const char*, std::string> keys[] = {{"%w", (dir / "cd.wav").string()},
                                                        {"%h", (dir / "hires.wav").string()},
                                                        {"%o", (dir / file).string()}};
    for (const auto& [key, value] : keys)
        for (size_t at; (at = command.find(key)) != std::string::npos;)
            command.replace(at, 2, "'" + value + "'");
    return command;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/velkari-formats.XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    constexpr double kMinutes = 2.0;
    std::fprintf(stderr, "making two minutes in each format ...\n");
    const std::string signal = " synth 120 sine 220-1760 sine 330 pinknoise remix 1,3 2,3 vol 0.4";
    if (!sh("sox -q -n -r 44100 -c 2 -b 16 '" + (dir / "cd.wav").string() + "'" + signal) ||
        !sh("sox -q -n -r 96000 -c 2 -b 24 '" + (dir / "hires.wav").string() + "'" + signal))
        return 1;
    for (const Format& f : kFormats)
        if (!sh(fill(f.encode, dir, f.file))) {
            std::fprintf(stderr, "could not make %s\n", f.name);
            return 1;
        }

    bench::StderrPrompts prompts;
    EngineOptions options;
    options.audioOutput = "null";
    options.nullAsFastAsPossible = true;
    QEventLoop loop;
    EndWatcher watcher(loop);
    CPlayerEvents player(prompts, options);
    player.addListener(&watcher);
    SendControl(player.ControlHandle(), ControlMessage::AddOutputFilter("first block", &fillNote));
    std::printf("resident memory, engine idle: %ld kB\n", residentKb());
    std::printf("%-14s %12s %12s %7s %10s %10s %9s\n", "format", "engine s/min", "ref s/min",
                "ratio", "1st (ms)", "again (ms)", "RSS kB");
    for (const Format& f : kFormats) {
        const std::string file = (dir / f.file).string();
        double engine = 1e9, reference = 1e9, firstMs = 0, againMs = 1e9;
        for (int i = 0; i < rounds; ++i) {
            const Run r = engineRun(player, loop, watcher, file);
            if (!r.failure.empty()) {
                std::printf("%-14s failed: %s\n", f.name, r.failure.c_str());
                break;
            }
            engine = std::min(engine, r.cpu);
            (i == 0 ? firstMs : againMs) = i == 0 ? r.firstMs : std::min(againMs, r.firstMs);
            reference = std::min(reference, commandCpu(fill(f.reference, dir, f.file)));
        }
        std::printf("%-14s %12.3f %12.3f %7.2f %10.1f %10.1f %9ld\n", f.name, engine / kMinutes,
                    reference / kMinutes, engine / reference, firstMs,
                    againMs < 1e9 ? againMs : -1.0, residentKb());
    }

    // A thousand entries: the six files above cut to a second each in every format,
    // copied to a hundred files, with broken and missing ones among them.
    std::fprintf(stderr, "making the playlist of 1,000 entries ...\n");
    const std::filesystem::path mix = dir / "mix";
    std::filesystem::create_directory(mix);
    if (!sh("sox -q -n -r 44100 -c 2 -b 16 '" + (mix / "s.wav").string() + "' synth 1 sine 440"))
        return 1;
    std::vector<std::string> kinds;
    for (const char* e : {"flac -s -f -o %o %i", "opusenc --quiet %i %o", "oggenc -Q -o %o %i",
                          "ffmpeg -v error -y -i %i -c:a aac %o", "lame --quiet %i %o",
                          "ffmpeg -v error -y -i %i -c:a alac %o", "cp %i %o", "sox %i %o"}) {
        static const char* extensions[] = {"flac", "opus", "ogg", "m4a",
                                           "mp3",  "m4a",  "wav", "aiff"};
        const std::string out =
            (mix / ("k" + std::to_string(kinds.size()) + "." + extensions[kinds.size()])).string();
        std::string command = e;
        command.replace(command.find("%i"), 2, "'" + (mix / "s.wav").string() + "'");
        command.replace(command.find("%o"), 2, "'" + out + "'");
        if (!sh(command))
            return 1;
        kinds.push_back(out);
    }
    std::vector<std::string> entries;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = (mix / ("t" + std::to_string(i))).string();
        if (i % 100 == 97) {
            entries.push_back(name + ".mp3"); // missing
        } else if (i % 100 == 98) {
            std::ofstream(name + ".flac") << "fLaC and then nothing of the kind";
            entries.push_back(name + ".flac");
        } else if (i % 100 == 99) {
            std::ofstream(name + ".txt") << "a note, not music";
            entries.push_back(name + ".txt");
        } else {
            const std::string& kind = kinds[size_t(i) % kinds.size()];
            const std::string path = name + std::filesystem::path(kind).extension().string();
            if (i < 100)
                std::filesystem::copy_file(kind, path);
            else
                std::filesystem::create_symlink(kind, path);
            entries.push_back(path);
        }
    }
    std::map<std::string, int> outcomes;
    const auto t0 = Clock::now();
    for (const std::string& entry : entries) {
        const Run r = engineRun(player, loop, watcher, entry);
        ++outcomes[r.failure.empty() ? "played to its end" : "failed: " + r.failure];
    }
    std::printf("1,000 entries in %.1f s:\n",
                std::chrono::duration<double>(Clock::now() - t0).count());
    for (const auto& [what, count] : outcomes)
        std::printf("  %4d %s\n", count, what.c_str());
    std::printf("resident memory after all: %ld kB\n", residentKb());
    std::filesystem::remove_all(dir);
    return 0;
}
