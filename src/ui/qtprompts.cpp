/*
 * Shows messages and notices as modal dialogs over the parent window, each call returning only
 * once its box has closed, with a valid dialog colour applied to both kinds.
 */
#include "ui/qtprompts.h"

#include "ui/dialog_style.h"
#include "ui/notice_dialog.h"

#include <QMessageBox>

namespace velkari {

void QtPrompts::messageBox(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velkari"), QString::fromStdString(text),
                    QMessageBox::Ok, m_parent);
    // Tags and server texts are shown as typed, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (m_dialogColour.isValid())
        applyDialogPalette(box, m_dialogColour);
    box.exec();
}

NoticeResult QtPrompts::notice(const std::string& text)
{
    CNoticeDialog dialog(text, m_clock, m_parent);
    if (m_dialogColour.isValid())
        applyDialogPalette(dialog, m_dialogColour);
    // Any result other than Accepted counts as Cancel.
    return dialog.exec() == QDialog::Accepted ? NoticeResult::Ok : NoticeResult::Cancel;
}

} // namespace velkari
