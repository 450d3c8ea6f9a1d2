#pragma once
// The two short dialogs of a login: "Confirm Registration" (148), the name and
// password of an account made before, and "Password" (149) after a wrong one.

#include <QColor>
#include <QDialog>

class QLineEdit;

namespace velkari {

class ExistingUserDialog : public QDialog
{
    Q_OBJECT
public:
    ExistingUserDialog(const QColor& colour, QWidget* parent = nullptr);
    QString userName() const;
    QString password() const;
    QLineEdit* userNameEdit() const { return m_userName; }
    QLineEdit* passwordEdit() const { return m_password; }

private:
    QLineEdit* m_userName;
    QLineEdit* m_password;
};

class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordDialog(const QColor& colour, QWidget* parent = nullptr);
    QString password() const;
    QLineEdit* passwordEdit() const { return m_password; }

private:
    QLineEdit* m_password;
};

} // namespace velkari
