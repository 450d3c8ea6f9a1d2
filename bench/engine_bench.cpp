// Decodes and plays ten minutes of 128 kbit/s stereo MP3 through the audio engine to
// the null output as fast as it can, then the same file with `mpg123 -q -t`, and
// prints the CPU time of each and their ratio (goal: the engine within 1.1 times).
//
//   velkari-bench-engine [FILE.mp3] [ROUNDS]
// Without a file, one is made with sox and lame in a temporary directory.

#include "benchtools.h"
#include "playback/decoder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace velkari;
using bench::cpuSeconds;
using bench::selfCpu;

class EndWatcher final : public DecoderEvents
{
public:
    explicit EndWatcher(QEventLoop& loop) : m_loop(loop) {}
    void onPlayerState(int state) override
    {
        if (state == int(PlayerStateCode::EndOfInput) || state == int(PlayerStateCode::Stopped))
            m_loop.quit();
    }
    void onCommandFailed(int code, int error) override
    {
        std::fprintf(stderr, "command %d failed: %s\n", code, DecoderErrorString(error));
        failed = true;
        m_loop.quit();
    }
    bool failed = false;

private:
    QEventLoop& m_loop;
};

// CPU seconds the engine spends on the whole file.
double engineRun(const std::string& file, double& wall)
{
    bench::StderrPrompts prompts;
    EngineOptions options;
    options.audioOutput = "null";
    options.nullAsFastAsPossible = true;
    QEventLoop loop;
    EndWatcher watcher(loop);
    const double cpu0 = selfCpu();
    const auto t0 = std::chrono::steady_clock::now();
    {
        CPlayerEvents player(prompts, options);
        player.addListener(&watcher);
        SendControl(player.ControlHandle(), ControlMessage::OpenInput(file));
        SendControl(player.ControlHandle(), ControlCode::Play);
        loop.exec();
    }
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (watcher.failed)
        std::exit(1);
    return selfCpu() - cpu0;
}

double mpg123Run(const std::string& file, double& wall)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("mpg123", "mpg123", "-q", "-t", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage r{};
    wait4(pid, &status, 0, &r);
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "mpg123 failed\n");
        std::exit(1);
    }
    return cpuSeconds(r);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string file = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::filesystem::path temp;
    if (file.empty()) {
        char pattern[] = "/tmp/velkari-bench.XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        temp = pattern;
        const std::string wav = (temp / "ten-minutes.wav").string();
        file = (temp / "ten-minutes.mp3").string();
        std::fprintf(stderr, "making ten minutes of 128 kbit/s stereo MP3 ...\n");
        // Two voices and some noise keep the encoder from finding it trivial.
        const std::string make = "sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                                 "' synth 600 sine 220-1760 sine 330 pinknoise remix 1,3 2,3 "
                                 "vol 0.4 && lame --quiet -b 128 '" +
                                 wav + "' '" + file + "'";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "sox or lame failed\n");
            return 1;
        }
        std::filesystem::remove(wav);
    }

    // The best of a few rounds of each, taken in turns, evens out a busy machine.
    double engineCpu = 1e9, mpgCpu = 1e9, engineWall = 0, mpgWall = 0;
    for (int i = 0; i < rounds; ++i) {
        double w = 0;
        const double e = engineRun(file, w);
        if (e < engineCpu) {
            engineCpu = e;
            engineWall = w;
        }
        const double m = mpg123Run(file, w);
        if (m < mpgCpu) {
            mpgCpu = m;
            mpgWall = w;
        }
    }
    std::printf("engine, null output:   %.3f s CPU (%.3f s wall)\n", engineCpu, engineWall);
    std::printf("mpg123 -q -t:          %.3f s CPU (%.3f s wall)\n", mpgCpu, mpgWall);
    std::printf("CPU ratio engine/mpg123: %.3f (goal: at most 1.1)\n", engineCpu / mpgCpu);
    if (!temp.empty())
        std::filesystem::remove_all(temp);
    return 0;
}
