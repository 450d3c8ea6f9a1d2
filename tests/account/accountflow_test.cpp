/*
 * Runs the account flow against scripted dialogs, so no window opens and a test decides in advance
 * what the user answers. The tests look at the flow's result, at the names of the dialogs it
 * opened in order, and at the settings and connection state it shares with the fixture.
 * RunRegistration answers 1 to go on and 0 to end the program.
 */
#include "account/accountflow.h"

#include "settings/settingsstore.h"
#include "state/playerstate.h"
#include "support/scriptedaccountdialogs.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

using FormResult = AccountDialogs::FormResult;

// The flow is built from the three members before it and works on those same objects, so it must
// stay declared last; a test can change them after construction and the flow sees it.
class AccountFlowTest : public ::testing::Test
{
protected:
    void SetUp() override { SetDefaults(settings); }
    SettingsRecord settings;
    ConnectionState connection;
    test::ScriptedAccountDialogs dialogs;
    AccountFlow flow{settings, connection, dialogs};
};

TEST_F(AccountFlowTest, AConfirmedAccountShowsNoDialog)
{
    settings.accountConfirmed = 1;
    EXPECT_EQ(flow.RunRegistration(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

// No answer is scripted here, and the dialogs' default stands for cancel.
TEST_F(AccountFlowTest, CancellingTheFirstFormEndsTheProgram)
{
    EXPECT_EQ(flow.RunRegistration(), 0);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"registration"});
    EXPECT_EQ(fieldText(settings.userName), "");
}

TEST_F(AccountFlowTest, RegisteringStoresEveryFieldAndTheModemFlag)
{
    setField(settings.password, "old");
    RegistrationFields typed;
    typed.userName = "jane";
    typed.email = "j@x.org";
    typed.ageRange = "25 - 29";
    typed.gender = "female";
    typed.zipCode = "12345";
    typed.connectionSpeed = "DSL";
    typed.favouriteMusic = "Jazz";
    typed.password = typed.retypedPassword = "pw";
    typed.receiveMailings = true;
    dialogs.typed = typed;
    dialogs.formAnswer = FormResult::Register;
    // Set beforehand so that the last check proves registering clears it: a new account must not
    // log in as an existing one.
    connection.existingAccountLogin = true;

    EXPECT_EQ(flow.RunRegistration(), 1);
    EXPECT_EQ(dialogs.formWasFilledWith.password, "old");
    EXPECT_EQ(dialogs.formWasFilledWith.retypedPassword, "old");
    EXPECT_EQ(dialogs.formWasFilledWith.connectionSpeed, "56 kbps");
    EXPECT_EQ(fieldText(settings.userName), "jane");
    EXPECT_EQ(fieldText(settings.password), "pw");
    EXPECT_EQ(fieldText(settings.email), "j@x.org");
    EXPECT_EQ(fieldText(settings.ageRange), "25 - 29");
    EXPECT_EQ(fieldText(settings.gender), "female");
    EXPECT_EQ(fieldText(settings.zipCode), "12345");
    EXPECT_EQ(fieldText(settings.favouriteMusic), "Jazz");
    EXPECT_EQ(settings.receiveMailings, 1);
    EXPECT_EQ(settings.modemConnection, 0) << "DSL is not a modem";
    EXPECT_FALSE(connection.existingAccountLogin);
}

TEST_F(AccountFlowTest, AlreadyRegisteredThenOkLogsInWithTheTypedAccount)
{
    dialogs.formAnswer = FormResult::AlreadyRegistered;
    dialogs.existingAnswer = std::make_pair("bob", "secret");
    EXPECT_EQ(flow.RunRegistration(), 1);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"registration", "existing"}));
    EXPECT_EQ(fieldText(settings.userName), "bob");
    EXPECT_EQ(fieldText(settings.password), "secret");
    EXPECT_TRUE(connection.existingAccountLogin);
}

TEST_F(AccountFlowTest, AlreadyRegisteredThenCancelEndsTheProgram)
{
    // existingAnswer stays empty, which the second dialog reports as cancel.
    dialogs.formAnswer = FormResult::AlreadyRegistered;
    EXPECT_EQ(flow.RunRegistration(), 0);
    EXPECT_FALSE(connection.existingAccountLogin);
}

TEST_F(AccountFlowTest, WrongPasswordRetriesWithTheTypedOneOrFallsBackToTheForm)
{
    dialogs.passwords = {"new"};
    EXPECT_TRUE(flow.retryAfterWrongPassword());
    EXPECT_EQ(fieldText(settings.password), "new");
    EXPECT_TRUE(connection.existingAccountLogin);

    // With no password left the dialog counts as cancelled, and the flow falls back to the form,
    // whose unscripted answer is cancel too.
    dialogs.passwords.clear();
    dialogs.shown.clear();
    EXPECT_FALSE(flow.retryAfterWrongPassword()) << "cancel, then cancel the form";
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"password", "registration"}));

    // The password dialog is cancelled again, but a confirmed account is now enough for the retry
    // to go ahead.
    settings.accountConfirmed = 1;
    EXPECT_TRUE(flow.retryAfterWrongPassword()) << "a confirmed account reconnects";
}

} // namespace
} // namespace velkari
