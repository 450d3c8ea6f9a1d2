/*
 * Builds two modal-style forms, one asking for a user name and password and one for the password
 * alone, and hands back the typed text. Both take their colours and accept and reject buttons from
 * the shared dialog style helpers. The getters read the live fields, so the caller must fetch the
 * text before destroying the dialog, and it comes back untrimmed and possibly empty.
 */
#include "ui/account/login_dialogs.h"

#include "ui/style/dialog_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velkari {

ExistingUserDialog::ExistingUserDialog(const QColor& colour, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Confirm Registration"));
    applyDialogColours(*this, colour);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        tr("If you already registered, just type in your name and password here."), this));
    m_userName = limitedEdit(this, 31);
    m_password = limitedEdit(this, 8, true);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("User Name"), this), 0, 0);
    grid->addWidget(m_userName, 0, 1);
    grid->addWidget(new QLabel(tr("Password"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    // Called once both rows are in the grid, since it works from the labels and fields placed
    // there.
    nameFieldsByTheirLabels(*grid);
    layout->addLayout(grid);
    addAcceptRejectButtons(*this, layout);
}

QString ExistingUserDialog::userName() const
{
    return m_userName->text();
}

QString ExistingUserDialog::password() const
{
    return m_password->text();
}

PasswordDialog::PasswordDialog(const QColor& colour, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Password"));
    applyDialogColours(*this, colour);
    auto* layout = new QVBoxLayout(this);
    QLabel* prompt = wrappedLabel(tr("Please enter your password"), this);
    layout->addWidget(prompt);
    m_password = limitedEdit(this, 8, true);
    // The field has to exist before it can become the prompt's buddy.
    prompt->setBuddy(m_password);
    layout->addWidget(m_password);
    addAcceptRejectButtons(*this, layout);
}

QString PasswordDialog::password() const
{
    return m_password->text();
}

} // namespace velkari
