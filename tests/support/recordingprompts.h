#pragma once
// Records every message box and notice; answers notices with a preset result.

#include "platform/prompts.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velkari::test {

class RecordingPrompts final : public Prompts
{
public:
    void messageBox(const std::string& text) override
    {
        messageBoxes.push_back(text);
        if (whileBoxIsUp)
            whileBoxIsUp(text); // what a modal box's own event loop would run
    }
    NoticeResult notice(const std::string& text) override
    {
        notices.push_back(text);
        if (noticeAnswers.empty())
            return NoticeResult::Cancel; // a notice left alone cancels itself
        NoticeResult r = noticeAnswers.front();
        noticeAnswers.pop_front();
        return r;
    }

    std::vector<std::string> messageBoxes;
    std::vector<std::string> notices;
    std::deque<NoticeResult> noticeAnswers;
    std::function<void(const std::string&)> whileBoxIsUp;
};

} // namespace velkari::test
