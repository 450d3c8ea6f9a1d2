/*
 * Asks for one station name, offering the last one as a starting point. The constructor converts
 * the given bytes to text for the edit and name() converts the edit's text back, so callers deal
 * in code page bytes only.
 */
#include "ui/stations/openuserstation_dialog.h"

#include "ui/stations/dialogparts_widget.h"
#include "ui/style/dialog_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkari {

OpenUserStationDialog::OpenUserStationDialog(const std::string& lastName, const QColor& colour,
                                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Open Public Station"));
    setControlId(*this, 155);
    applyDialogColours(*this, colour);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(tr("Type in the name of a user's broadcasted station:"), this);
    layout->addWidget(prompt);
    m_name = new QLineEdit(this);
    prompt->setBuddy(m_name);
    setControlId(*m_name, kNameId);
    // The limit counts characters of the text, so name() may return more than 30 bytes in a
    // multi-byte code page.
    m_name->setMaxLength(kNameLimit);
    m_name->setText(localText(lastName));
    layout->addWidget(m_name);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Enter keeps meaning OK even while Cancel has the focus.
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string OpenUserStationDialog::name() const
{
    return localBytes(m_name->text());
}

} // namespace velkari
