/*
 * Builds the whole question in the constructor and leaves no state behind: the caller learns the
 * answer from the dialog's result. Closing the window or pressing Escape also rejects, so both
 * count as No.
 */
#include "ui/local/saveprompt_dialog.h"

#include "ui/style/dialog_style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkari {

CSavePromptDialog::CSavePromptDialog(const QColor& colour, QWidget* parent) : QDialog(parent)
{
    // Context and source text together are the key of a translation; changing either one loses it
    // and shows the English text.
    setWindowTitle(QCoreApplication::translate("velkari::CSavePromptDialog", "Save Playlist?"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);
    applyDialogColours(*this, colour);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(14);
    layout->addWidget(new QLabel(QCoreApplication::translate("velkari::CSavePromptDialog",
                                                             "Do you want to save your playlist?"),
                                 this));
    // Created without a parent: addLayout() below hands the row to the dialog's layout, which then
    // owns it.
    auto* buttons = new QHBoxLayout;
    auto* yes =
        new QPushButton(QCoreApplication::translate("velkari::CSavePromptDialog", "Yes"), this);
    auto* no =
        new QPushButton(QCoreApplication::translate("velkari::CSavePromptDialog", "No"), this);
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
}

} // namespace velkari
