// What the level meter costs: the filter's measurement per second of CD audio on
// the output thread, the decay thread's CPU, and the bars' drawing per tick while
// the meter moves and while it is at rest.
//
//   velkari-bench-levelmeter [seconds-for-the-thread]

#include "playback/levelmeter.h"
#include "ui/level_meter.h"
#include "ui/skin_face.h"
#include "ui/skin_layout.h"

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace velkari;
using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int threadSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // The filter: blocks of 1152 stereo frames, as the decoder hands them over.
    std::vector<int16_t> block(1152 * 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int16_t(20000 * std::sin(double(i) * 0.05));
    LevelMeter meter;
    meter.setBitRate(128);
    const int audioSeconds = 2000;
    const int blocks = audioSeconds * 44100 / 1152;
    auto start = Clock::now();
    for (int b = 0; b < blocks; ++b)
        meter.Measure(block.data(), int(block.size() * 2));
    const double measure = secondsSince(start);
    std::printf("filter: %.1f microseconds per second of 44.1 kHz stereo audio\n",
                measure / audioSeconds * 1e6);

    // The decay thread on its own.
    double cpu = cpuSeconds();
    {
        LevelMeterThread thread(meter);
        std::this_thread::sleep_for(std::chrono::seconds(threadSeconds));
    }
    cpu = cpuSeconds() - cpu;
    std::printf("decay thread: %.2f ms CPU per minute\n", cpu / threadSeconds * 60 * 1000);

    // The bars on a face.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage skin(skin::kSkinWidth, skin::kSkinHeight, QImage::Format_RGB32);
    skin.fill(Qt::darkGray);
    SkinFace face(skin);
    CLevelMeterView view(face, meter);
    const int ticks = 20000;
    start = Clock::now();
    for (int t = 0; t < ticks; ++t) {
        meter.setDelay(LevelMeter::kNewest, 2 * (t % 25));
        meter.Decay();
        view.DrawLevelMeter();
    }
    const double moving = secondsSince(start);
    for (int t = 0; t < 400; ++t)
        meter.Decay();
    start = Clock::now();
    for (int t = 0; t < ticks; ++t) {
        meter.Decay();
        view.DrawLevelMeter();
    }
    const double resting = secondsSince(start);
    std::printf("bars, moving: %.2f microseconds per tick (%d draws)\n", moving / ticks * 1e6,
                view.drawCount());
    std::printf("bars, at rest: %.3f microseconds per tick\n", resting / ticks * 1e6);
    return 0;
}
