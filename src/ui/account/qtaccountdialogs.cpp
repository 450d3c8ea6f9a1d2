/*
 * Runs each account dialog as a local object with exec(), so a call blocks until the user has
 * answered and the dialog is gone when it returns. Answers are copied out as standard strings
 * before that, and an empty optional means the user gave up, as opposed to entering an empty text.
 */
#include "ui/account/qtaccountdialogs.h"

#include "ui/account/login_dialogs.h"
#include "ui/account/newplayer_dialog.h"
#include "ui/account/registration_dialog.h"

namespace velkari {

namespace {

std::string s(const QString& q)
{
    return q.toStdString();
}

} // namespace

AccountDialogs::FormResult QtAccountDialogs::runRegistrationForm(RegistrationFields& fields)
{
    RegistrationDialog form(fields, m_colour, m_prompts, m_parent);
    int result = form.exec();
    if (result == QDialog::Accepted) {
        fields = form.fields();
        return FormResult::Register;
    }
    return result == RegistrationDialog::kAlreadyRegistered ? FormResult::AlreadyRegistered
                                                            : FormResult::Cancel;
}

std::optional<std::pair<std::string, std::string>> QtAccountDialogs::runExistingUserDialog()
{
    ExistingUserDialog dialog(m_colour, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(s(dialog.userName()), s(dialog.password()));
}

std::optional<std::string> QtAccountDialogs::runPasswordDialog()
{
    PasswordDialog dialog(m_colour, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return s(dialog.password());
}

bool QtAccountDialogs::runNewPlayerDialog(const std::string& text)
{
    NewPlayerDialog dialog(QString::fromStdString(text), m_clock, m_colour, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace velkari
