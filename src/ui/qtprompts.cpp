/*
 * Shows message and notice dialogs modally, each call returning only once its window has closed.
 */
#include "ui/qtprompts.h"

#include "ui/message_dialog.h"
#include "ui/notice_dialog.h"
#include "ui/style/dialog_style.h"

namespace velkari {

void QtPrompts::messageBox(const std::string& text)
{
    CMessageDialog box(QStringLiteral("Velkari"), QString::fromStdString(text), m_parent);
    if (m_dialogColour.isValid())
        applyDialogPalette(box, m_dialogColour);
    box.exec();
}

NoticeResult QtPrompts::notice(const std::string& text)
{
    CNoticeDialog dialog(text, m_clock, m_parent);
    if (m_dialogColour.isValid())
        applyDialogPalette(dialog, m_dialogColour);
    // Closing the dialog in any way other than accepting it counts as Cancel.
    return dialog.exec() == QDialog::Accepted ? NoticeResult::Ok : NoticeResult::Cancel;
}

} // namespace velkari
