#pragma once
// The production prompts: real modal windows. Their nested event loops keep the
// player window's timer running.

#include "platform/prompts.h"

class QWidget;

namespace velkari {

class Clock;

class QtPrompts final : public Prompts
{
public:
    explicit QtPrompts(const Clock& clock) : m_clock(clock) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void messageBox(const std::string& text) override;
    NoticeResult notice(const std::string& text) override;

private:
    const Clock& m_clock;
    QWidget* m_parent = nullptr;
};

} // namespace velkari
