#pragma once
// The prompts port: every message box and self-closing notice of the program goes
// through one Prompts object. Production shows real modal windows (their nested
// event loops keep the 50 ms timer running); tests record the texts and answer at
// once, so a test never blocks on a modal window.
// Called on the user-interface thread only.

#include <string>

namespace velkari {

enum class NoticeResult
{
    Ok,
    Cancel
};

class Prompts
{
public:
    virtual ~Prompts() = default;
    // A modal message box with an OK button.
    virtual void messageBox(const std::string& text) = 0;
    // ShowNotice: a modal notice that cancels itself 15 clock seconds after it opened.
    virtual NoticeResult notice(const std::string& text) = 0;
};

} // namespace velkari
