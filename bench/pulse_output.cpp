// The sound server's share of playing: a tone played through PulseOutput in the
// engine's 45 ms blocks for a while, as the engine feeds it (each block as soon as
// play() takes the last), and what that cost the feeding thread: CPU time, the
// times it slept (each a wake-up), the latency queued at the server (min, mean and
// max over the blocks), and how long a pause, a resume and a drop take to return.
// Run it on a sound server (scripts/test-services gives a null sink):
//
//   velkari-bench-pulse [seconds]

#include "playback/pulseoutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

struct ThreadUse
{
    double cpu = 0;
    long sleeps = 0;
};

ThreadUse threadUse()
{
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return {double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6,
            r.ru_nvcsw};
}

double msSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    auto out = velkari::PulseOutput::open("");
    if (!out || !out->start(44100, 2)) {
        std::fprintf(stderr, "velkari-bench-pulse: no sound server\n");
        return 1;
    }
    constexpr size_t frames = 44100 * 45 / 1000;
    // A second of tone made once, played in turn, so that the figures are the output's.
    std::vector<int16_t> tone(44100 * 2);
    for (size_t i = 0; i < 44100; ++i)
        tone[2 * i] = tone[2 * i + 1] =
            int16_t(8000 * std::sin(2 * M_PI * 441 * double(i) / 44100));
    size_t at = 0;
    std::vector<int16_t> block(frames * 2);
    const auto fill = [&] {
        for (auto& s : block) {
            s = tone[at];
            at = (at + 1) % tone.size();
        }
    };
    // The first second fills the server's queue; the figures are of the steady part.
    for (size_t played = 0; played < 44100; played += frames) {
        fill();
        out->play(block.data(), block.size() * 2);
    }
    const ThreadUse a = threadUse();
    const auto start = std::chrono::steady_clock::now();
    double low = 1e9, high = 0, sum = 0;
    long blocks = 0;
    while (msSince(start) < seconds * 1000.0) {
        fill();
        out->play(block.data(), block.size() * 2);
        const double queued = out->buffered() * 1000;
        low = std::min(low, queued);
        high = std::max(high, queued);
        sum += queued;
        ++blocks;
    }
    const ThreadUse b = threadUse();
    const double wall = msSince(start) / 1000;
    std::printf("feeding thread: %.4f CPU-s per minute, %.1f sleeps per second\n",
                (b.cpu - a.cpu) * 60 / wall, double(b.sleeps - a.sleeps) / wall);
    std::printf("queued at the server, ms: min %.0f, mean %.0f, max %.0f over %ld blocks\n", low,
                sum / double(blocks), high, blocks);
    auto now = std::chrono::steady_clock::now();
    out->pause();
    const double paused = msSince(now);
    now = std::chrono::steady_clock::now();
    out->resume();
    const double resumed = msSince(now);
    now = std::chrono::steady_clock::now();
    out->drop();
    const double dropped = msSince(now);
    std::printf("pause returns in %.1f ms, resume in %.1f ms, drop in %.1f ms\n", paused, resumed,
                dropped);
    out->stop();
    return 0;
}
