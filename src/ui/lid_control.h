#pragma once
// The lid over the MP3 transport buttons. It slides open in six 80 ms steps when
// clicked and slides shut when the service takes over the buttons; while it
// covers them the lid widget sits on top and takes every click, while it is open
// it is hidden so clicks reach the buttons.
//
// Frames: 0 never closed (no lid), 1 closed, 2-7 moving, 8 open (no lid).

#include "ui/hot_control.h"

#include <cstdint>
#include <functional>

namespace velkari {

class Clock;

class CLidControl : public CHotControl
{
    Q_OBJECT
public:
    static constexpr int kStepMs = 80;
    static constexpr int kAutoCloseMs = 8000;

    // `listening` answers whether the program is listening to the service.
    CLidControl(int id, SkinFace& face, const FaceCursors& cursors, const Clock& clock,
                std::function<bool()> listening, QWidget* parent);

    // The skin rectangle of frame 1; the other frames follow from it.
    void setBaseSprite(const QRect& frame1) { m_base = frame1; }
    // The skin rectangle of a moving or closed frame (1-7); empty for 0 and 8.
    QRect frameSprite(int frame) const;

    void Click();
    void Tick();
    // Open or closed for good: a tick would change nothing.
    bool atRest() const
    {
        return m_frame == 0 || m_frame == 1 || (m_frame == 8 && m_opening && !m_autoClosePending);
    }
    void CloseNow();
    void CloseAnimated();
    void Open();
    // Leaving the service hands the buttons back: a pending close is dropped.
    void CancelAutoClose() { m_autoClosePending = false; }
    void Redraw();

    bool covering() const { return m_covering; }
    int frame() const { return m_frame; }
    bool opening() const { return m_opening; }
    bool autoClosePending() const { return m_autoClosePending; }

private:
    void cover();
    void uncover();
    void restartClock();

    const Clock& m_clock;
    std::function<bool()> m_listening;
    QRect m_base;
    bool m_covering = false;
    int m_frame = 0;
    bool m_opening = false;
    bool m_autoClosePending = false;
    int64_t m_stepAt = 0;
};

} // namespace velkari
