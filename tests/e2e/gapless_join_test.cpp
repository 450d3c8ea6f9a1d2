// Two halves of one continuous tone given on the command line: what the sound
// server hears at the join, recorded from its null sink's monitor.

#include "local_player_fixture.h"
#include "support/soundserver.h"

#include <QStandardPaths>
#include <gtest/gtest.h>
#include <thread>

namespace velkari {
namespace {

using namespace e2e;

constexpr int kRecordRate = 44100;
constexpr double kHz = 440.0;

class GaplessJoin : public LocalPlayerTest
{
};

// The longest run of windows without the tone between its first and last window
// that has it, in seconds.
double longestHole(const Recording& heard, double window, double minAmplitude)
{
    const std::vector<double> amplitudes = heard.toneAmplitudes(kHz, window);
    size_t first = amplitudes.size(), last = 0;
    for (size_t i = 0; i < amplitudes.size(); ++i) {
        if (amplitudes[i] >= minAmplitude) {
            first = std::min(first, i);
            last = i;
        }
    }
    size_t longest = 0, run = 0;
    for (size_t i = first; i <= last && i < amplitudes.size(); ++i) {
        run = amplitudes[i] >= minAmplitude ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return double(longest) * window;
}

TEST_F(GaplessJoin, TwoHalvesOfOneTonePlayWithoutAHole)
{
    for (const char* tool : {"parec", "sox", "lame"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool;
    const std::string whole = m_dir.file("whole.wav");
    ASSERT_EQ(runCommand("sox",
                         {"-R", "-n", "-r", "44100", "-c", "2", QString::fromStdString(whole),
                          "synth", "4", "sine", QString::number(kHz), "vol", "0.5"},
                         30s)
                  .exitCode,
              0);
    QStringList halves;
    for (const char* half : {"first", "second"}) {
        const std::string wav = m_dir.file(std::string(half) + ".wav");
        const std::string mp3 = m_dir.file(std::string(half) + ".mp3");
        const QStringList trim =
            half == std::string("first") ? QStringList{"0", "2"} : QStringList{"2"};
        ASSERT_EQ(runCommand("sox", QStringList{QString::fromStdString(whole),
                                                QString::fromStdString(wav), "trim"} +
                                        trim)
                      .exitCode,
                  0);
        ASSERT_EQ(runCommand("lame",
                             {"--quiet", "-b", "128", QString::fromStdString(wav),
                              QString::fromStdString(mp3)},
                             30s)
                      .exitCode,
                  0);
        halves << QString::fromStdString(mp3);
    }

    const std::string recordingPath = m_dir.file("monitor.raw");
    const int streams = test::recordingStreams();
    const auto recorder = recordNullSink(recordingPath, kRecordRate, m_dir.file("parec.log"));
    ASSERT_TRUE(recorder->started());
    ASSERT_TRUE(test::recorderConnected(streams));

    auto player = startPlayer(QStringList{"--audio-output", "pulse"} + halves);
    ASSERT_TRUE(player->started());
    // Both halves have played once the tone has been heard for most of its 4 s.
    const bool heardBoth = waitUntil(
        [&] { return readRecording(recordingPath, kRecordRate).secondsWithTone(kHz, 0.05) >= 3.5; },
        20s, 250ms);
    std::this_thread::sleep_for(500ms);
    player->stop();
    recorder->stop();
    ASSERT_TRUE(heardBoth) << player->log();

    const Recording heard = readRecording(recordingPath, kRecordRate);
    // 10 ms windows: a hole of one window is a click, more is a gap anyone hears.
    EXPECT_LE(longestHole(heard, 0.01, 0.05), 0.01);
}

} // namespace
} // namespace velkari
