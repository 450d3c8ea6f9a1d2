/*
 * Fills the registration form with simulated typing and checks what its boxes cut off, what accept
 * refuses, and how its labels and speed list appear. A refused accept puts a text in the recorded
 * prompts and leaves the form open with its contents, so it can be corrected and accepted again.
 * The existing-user and password dialogs are checked for hidden input and length limits.
 */
#include "ui/account/login_dialogs.h"
#include "ui/account/registration_dialog.h"

#include "support/qtapp.h"
#include "support/recordingprompts.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace velkari {
namespace {

const QColor kColour(60, 70, 90);

RegistrationFields stored()
{
    RegistrationFields f;
    f.connectionSpeed = "56 kbps";
    return f;
}

TEST(RegistrationDialog, TypedFormIsCheckedAndStaysOpenUntilItPasses)
{
    test::qtApp();
    test::RecordingPrompts prompts;
    RegistrationDialog form(stored(), kColour, prompts);
    form.show();
    QTest::keyClicks(form.userNameEdit(), "Jane");
    QTest::keyClicks(form.emailEdit(), "jane.example.org");
    QTest::keyClicks(form.zipEdit(), "1234567");        // the box takes five
    // Nine characters typed, eight kept: secret12, which is what the retype box gets, so the
    // passwords match and the email is the one complaint.
    QTest::keyClicks(form.passwordEdit(), "secret123"); // and eight here
    QTest::keyClicks(form.retypeEdit(), "secret12");
    form.accept();
    EXPECT_EQ(prompts.messageBoxes,
              std::vector<std::string>{"That doesn't look like an email address."});
    EXPECT_TRUE(form.isVisible());
    // Zero is also QDialog::Rejected, so the visible window above is what shows the form was not
    // closed.
    EXPECT_EQ(form.result(), 0);

    // Replaces the text, where keyClicks would add to it; the other boxes keep what was typed for
    // the first try.
    form.emailEdit()->setText("jane@example.org");
    form.speedBox()->setCurrentIndex(form.speedBox()->findText("DSL"));
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    RegistrationFields f = form.fields();
    EXPECT_EQ(f.zipCode, "12345");
    EXPECT_EQ(f.password, "secret12");
    EXPECT_EQ(f.connectionSpeed, "DSL");
    EXPECT_EQ(form.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.retypeEdit()->echoMode(), QLineEdit::Password);
}

// A screen reader names each field of the form by its label: the label is the
// field's, as AT-SPI's labelled-by relation says (a list box's own name is its
// choice there).
TEST(RegistrationDialog, EveryFieldIsNamedByItsLabel)
{
    test::qtApp();
    test::RecordingPrompts prompts;
    RegistrationDialog form(stored(), kColour, prompts);
    const std::pair<QWidget*, const char*> fields[] = {
        {form.userNameEdit(), "User Name"}, {form.emailEdit(), "Email"},
        {form.zipEdit(), "Zipcode"},        {form.speedBox(), "Connection Speed"},
        {form.passwordEdit(), "Password"},  {form.retypeEdit(), "Retype Password"},
    };
    for (const auto& [field, name] : fields) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(a, nullptr) << name;
        // An entry pairs a related interface with its relation. Exactly one label is expected, and
        // its text must match in full, with no colon added.
        const auto labels = a->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << name;
        EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), name);
    }
}

TEST(RegistrationDialog, ListsKeepTheirOrderOrAreSorted)
{
    test::qtApp();
    test::RecordingPrompts prompts;
    RegistrationDialog form(stored(), kColour, prompts);
    QStringList speeds;
    for (int i = 0; i < form.speedBox()->count(); ++i)
        speeds << form.speedBox()->itemText(i);
    // The blank first entry leaves room for a form with no speed chosen; here the stored 56 kbps
    // selects the third.
    EXPECT_EQ(speeds, (QStringList{"", "33.6 kbps", "56 kbps", "ISDN", "DSL", "T1 and above",
                                   "other/ don't know"}));
    EXPECT_EQ(form.speedBox()->currentText(), "56 kbps");
}

TEST(PasswordDialogs, NeverShowThePassword)
{
    test::qtApp();
    ExistingUserDialog existing(kColour);
    PasswordDialog password(kColour);
    EXPECT_EQ(existing.windowTitle(), "Confirm Registration");
    EXPECT_EQ(password.windowTitle(), "Password");
    EXPECT_EQ(existing.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password.passwordEdit()->echoMode(), QLineEdit::Password);
    // The same eight as the registration form's password box, so a password made there can be
    // typed here in full.
    EXPECT_EQ(password.passwordEdit()->maxLength(), 8);
    EXPECT_EQ(existing.userNameEdit()->maxLength(), 31);
}

} // namespace
} // namespace velkari
