#pragma once
// A decoder control handle that records every control message it is sent.

#include "playback/decoder.h"

#include <vector>

namespace velkari::test {

class RecordingDecoder final : public DecoderControl
{
public:
    void send(const ControlMessage& message) override { sent.push_back(message); }

    std::vector<ControlCode> codes() const
    {
        std::vector<ControlCode> out;
        for (const ControlMessage& m : sent)
            out.push_back(m.code);
        return out;
    }

    std::vector<ControlMessage> sent;
};

} // namespace velkari::test
