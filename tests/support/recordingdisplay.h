#pragma once
// Records the display panel calls of playback control and the tag step as text
// lines, in order, so a test can compare the whole sequence.

#include "playback/ports.h"

#include <string>
#include <vector>

namespace velkari::test {

class RecordingDisplay final : public DisplayPort
{
public:
    void AddPanelMessage(const std::string& text, int repeat, int category) override
    {
        calls.push_back("AddPanelMessage(" + text + "," + std::to_string(repeat) + "," +
                        std::to_string(category) + ")");
    }
    void RemovePanelMessages(int mask) override
    {
        calls.push_back("RemovePanelMessages(" + std::to_string(mask) + ")");
    }
    void RefreshDisplayPanel() override { calls.push_back("RefreshDisplayPanel"); }
    void DrawTimeReadout() override { calls.push_back("DrawTimeReadout"); }
    void ClearTicker() override { calls.push_back("ClearTicker"); }
    void SetSong(const std::string& text) override { calls.push_back("SetSong(" + text + ")"); }

    std::vector<std::string> calls;
};

} // namespace velkari::test
