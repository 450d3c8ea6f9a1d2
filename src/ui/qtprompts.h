#pragma once
// The production prompts: real modal windows. Their nested event loops keep the
// player window's timer running.

#include "platform/prompts.h"

#include <QColor>

class QWidget;

namespace velkari {

class Clock;

class QtPrompts final : public Prompts
{
public:
    explicit QtPrompts(const Clock& clock) : m_clock(clock) {}
    // Boxes open over `parent`, painted like every other dialog in `dialogColour`
    // (an invalid colour keeps the toolkit's, before the skin is known).
    void setParent(QWidget* parent, QColor dialogColour = {})
    {
        m_parent = parent;
        m_dialogColour = dialogColour;
    }

    void messageBox(const std::string& text) override;
    NoticeResult notice(const std::string& text) override;

private:
    const Clock& m_clock;
    QWidget* m_parent = nullptr;
    QColor m_dialogColour;
};

} // namespace velkari
