#pragma once
// CNoticeDialog: a modal notice with one OK button that cancels itself 15 clock
// seconds after it opened, so a notice nobody answers does not hold the program
// up. ShowNotice is what the production Prompts::notice shows.

#include "platform/prompts.h"

#include <QColor>
#include <QDialog>
#include <QTimer>
#include <ctime>
#include <string>

class QLabel;

namespace velkari {

class Clock;

class CNoticeDialog final : public QDialog
{
    Q_OBJECT
public:
    // The notice gives up once the clock is more than this many seconds past its
    // opening, which with whole seconds is 15 seconds after it opened.
    static constexpr int kGiveUpAfter = 14;

    CNoticeDialog(const std::string& text, const Clock& clock, QWidget* parent = nullptr);

    QString text() const;
    // The 50 ms check; public so a test can drive it with a fake clock.
    void Tick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    const Clock& m_clock;
    QLabel* m_text;
    QTimer m_timer;
    std::time_t m_openedAt = 0;
};

// Shows the notice modally; Ok when answered, Cancel when it timed out or was
// dismissed with Escape or the window's close.
// An invalid colour leaves the notice in the system's colours.
NoticeResult ShowNotice(const std::string& text, const Clock& clock, QWidget* parent = nullptr,
                        const QColor& dialogColour = QColor());

} // namespace velkari
