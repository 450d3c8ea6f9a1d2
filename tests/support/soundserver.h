#pragma once
// The test script's PulseAudio server as a test sees it from outside, through pactl.

#include "support/process.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace velkari::test {

// Streams recording from the server now (parec and the like), -1 when pactl fails.
inline int recordingStreams()
{
    FILE* pipe = ::popen("pactl list short source-outputs 2>/dev/null", "r");
    if (pipe == nullptr)
        return -1;
    int lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        lines += c == '\n';
    return ::pclose(pipe) == 0 ? lines : -1;
}

// A recorder started after `before` was counted has connected: what plays from
// now on reaches its file.
inline bool recorderConnected(int before,
                              std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return before >= 0 && eventually([&] { return recordingStreams() > before; }, limit);
}

} // namespace velkari::test
