#pragma once
// The registration form (106): caption-less, dragged by its surface. Background in
// the dialog colour with white static texts; edits and lists keep the system colours.

#include "account/accountflow.h"
#include "ui/style/dialog_style.h"

#include <QColor>
#include <QDialog>
#include <functional>
#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace velkari {

class Prompts;

class RegistrationDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kAlreadyRegistered = 3;

    RegistrationDialog(const RegistrationFields& fields, const QColor& colour, Prompts& prompts,
                       QWidget* parent = nullptr);
    RegistrationFields fields() const;

    // Runs the form's checks; closes with Accepted only when they all pass.
    void accept() override;

    QLineEdit* userNameEdit() const { return m_userName; }
    QLineEdit* emailEdit() const { return m_email; }
    QLineEdit* zipEdit() const { return m_zip; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* retypeEdit() const { return m_retype; }
    QComboBox* speedBox() const { return m_speed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Prompts& m_prompts;
    QLineEdit* m_userName;
    QLineEdit* m_email;
    QComboBox* m_age;
    QComboBox* m_gender;
    QLineEdit* m_zip;
    QComboBox* m_speed;
    QComboBox* m_music;
    QLineEdit* m_password;
    QLineEdit* m_retype;
    QCheckBox* m_mailings;
};

} // namespace velkari
