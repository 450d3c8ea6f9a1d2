/*
 * Shows a text with an OK button and watches the clock while it is open. showEvent() notes the
 * opening time and starts the timer, whose Tick() rejects the dialog once the time is up;
 * ShowNotice() turns the dialog's result into its answer.
 */
#include "ui/notice_dialog.h"

#include "platform/clock.h"
#include "ui/message_dialog.h"
#include "ui/style/dialog_style.h"

#include <QLabel>

namespace velkari {

CNoticeDialog::CNoticeDialog(const std::string& text, const Clock& clock, QWidget* parent)
    : QDialog(parent), m_clock(clock)
{
    setWindowTitle(tr("Yo"));
    m_text = AddMessageBody(
        *this, QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &CNoticeDialog::Tick);
}

QString CNoticeDialog::text() const
{
    return m_text->text();
}

void CNoticeDialog::showEvent(QShowEvent* e)
{
    // Taken at showing, not at construction, so time spent before the dialog appears does not
    // count.
    m_openedAt = m_clock.seconds();
    m_timer.start();
    QDialog::showEvent(e);
}

void CNoticeDialog::Tick()
{
    // Opened at second 100, it stays through 114 and closes at 115.
    if (m_clock.seconds() - m_openedAt > kGiveUpAfter) {
        m_timer.stop();
        reject();
    }
}

NoticeResult ShowNotice(const std::string& text, const Clock& clock, QWidget* parent,
                        const QColor& dialogColour)
{
    CNoticeDialog dialog(text, clock, parent);
    if (dialogColour.isValid())
        applyDialogPalette(dialog, dialogColour);
    return dialog.exec() == QDialog::Accepted ? NoticeResult::Ok : NoticeResult::Cancel;
}

} // namespace velkari
