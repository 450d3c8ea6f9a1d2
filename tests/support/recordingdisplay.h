#pragma once
// Records the display panel calls of playback control and the tag step as text
// lines, in order, so a test can compare the whole sequence. Given a journal, it
// writes there instead, interleaved with the other fakes of the test.

#include "ports/playbackports.h"

#include <string>
#include <vector>

namespace velkari::test {

class RecordingDisplay final : public DisplayPort
{
public:
    explicit RecordingDisplay(std::vector<std::string>* journal = nullptr)
        : m_log(journal ? *journal : calls)
    {
    }

    void AddPanelMessage(const std::string& text, int repeat, int category) override
    {
        m_log.push_back("AddPanelMessage(" + text + "," + std::to_string(repeat) + "," +
                        std::to_string(category) + ")");
    }
    void RemovePanelMessages(int mask) override
    {
        m_log.push_back("RemovePanelMessages(" + std::to_string(mask) + ")");
    }
    void RefreshDisplayPanel() override { m_log.push_back("RefreshDisplayPanel"); }
    void DrawTimeReadout() override { m_log.push_back("DrawTimeReadout"); }
    void ClearTicker() override { m_log.push_back("ClearTicker"); }
    void SetSong(const std::string& text) override { m_log.push_back("SetSong(" + text + ")"); }

    std::vector<std::string> calls;

private:
    std::vector<std::string>& m_log;
};

} // namespace velkari::test
