// What the level meter costs: the filter's measurement per second of CD audio on
// the output thread, and the tick's decay step and drawing of the bars while the
// meter moves and while it is at rest.
//
//   velkari-bench-levelmeter

#include "playback/levelmeter.h"
#include "state/skinlayout.h"
#include "ui/level_meter.h"
#include "ui/skin_face.h"

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace velkari;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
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
        meter.measure(block.data(), int(block.size() * 2));
    const double measure = secondsSince(start);
    std::printf("filter: %.1f microseconds per second of 44.1 kHz stereo audio\n",
                measure / audioSeconds * 1e6);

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
        meter.advance();
        view.DrawLevelMeter();
    }
    const double moving = secondsSince(start);
    for (int t = 0; t < 400; ++t)
        meter.advance();
    start = Clock::now();
    for (int t = 0; t < ticks; ++t) {
        meter.advance();
        view.DrawLevelMeter();
    }
    const double resting = secondsSince(start);
    std::printf("bars, moving: %.2f microseconds per tick (%d draws)\n", moving / ticks * 1e6,
                view.drawCount());
    std::printf("bars, at rest: %.3f microseconds per tick\n", resting / ticks * 1e6);
    return 0;
}
