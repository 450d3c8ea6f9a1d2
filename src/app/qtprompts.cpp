/*
 * Shows each prompt as a modal dialog over the current parent and returns only once the user has
 * closed it.
 */
#include "app/qtprompts.h"

#include "ui/notice_dialog.h"

#include <QMessageBox>

namespace velkari {

void QtPrompts::messageBox(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velkari"), QString::fromStdString(text),
                    QMessageBox::Ok, m_parent);
    box.exec();
}

NoticeResult QtPrompts::notice(const std::string& text)
{
    CNoticeDialog dialog(text, m_clock, m_parent);
    // Any result other than Accepted comes back as Cancel.
    return dialog.exec() == QDialog::Accepted ? NoticeResult::Ok : NoticeResult::Cancel;
}

} // namespace velkari
