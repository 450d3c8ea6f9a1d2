// The account flow against the connection: what the form collects is what the
// server receives, and a wrong password leads back to the password prompt.
#include "app/accountlink.h"

#include "../protocol/connectionfixture.h"
#include "protocol/requests.h"
#include "settings/settingsstore.h"
#include "support/scriptedaccountdialogs.h"
#include "web/browser.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

using FormResult = AccountDialogs::FormResult;

class NoProcesses final : public ProcessRunner
{
public:
    int run(const std::vector<std::string>&) override { return -1; }
    std::optional<std::string> capture(const std::vector<std::string>&) override { return {}; }
    bool spawn(const std::vector<std::string>&) override { return false; }
};

class AccountConversation : public test::ConnectionTest
{
protected:
    AccountConversation()
    {
        SetDefaults(settings);
        conn.state().playerMode = PlayerMode::Idle;
        dialogs.formAnswer = FormResult::Register;
    }
    // Sends what the connection has queued and returns the first reliable request
    // of the given type, or nothing.
    std::optional<std::vector<uint8_t>> sentOfType(int type)
    {
        for (const auto& d : socket.sent)
            if (test::typeOf(d) == type)
                return d;
        return std::nullopt;
    }

    test::ScriptedAccountDialogs dialogs;
    AccountFlow flow{settings, conn.state(), dialogs};
    NoProcesses processes;
    BrowserLauncher browser{processes};
    AccountLink link{flow, dialogs, browser, clock, QColor(60, 60, 80)};
    test::RecordingProtocolPorts others;
    CServerSocket client{socket, clock, settings, prompts,
                         ProtocolPorts{others, others, others, others, link}};
};

TEST_F(AccountConversation, TheFormsFieldsReachTheServerAndTheAccountIsConfirmed)
{
    RegistrationFields& typed = dialogs.typed.emplace();
    typed.userName = "jane";
    typed.email = "jane@example.org";
    typed.zipCode = "12345";
    typed.connectionSpeed = "DSL";
    typed.gender = "female";
    typed.ageRange = "25 - 29";
    typed.favouriteMusic = "Jazz";
    typed.password = typed.retypedPassword = "pw1";

    client.Connect();
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"registration"});
    ASSERT_TRUE(sentOfType(3)) << "the login goes out once the form is filled";

    socket.inbound.push_back(test::serverDatagram(3, 1, "4d000000"));
    client.Poll();
    auto reg = sentOfType(4);
    ASSERT_TRUE(reg);
    std::vector<uint8_t> expected = CRegisterMsg::FromSettings(settings).Frame();
    ASSERT_EQ(reg->size(), expected.size());
    EXPECT_TRUE(std::equal(reg->begin() + 5, reg->end(), expected.begin() + 5))
        << "the register request carries exactly the stored form fields";
    const std::string payload(reg->begin() + 5, reg->end());
    EXPECT_NE(payload.find("jane@example.org"), std::string::npos);
    EXPECT_EQ(settings.modemConnection, 0);

    socket.inbound.push_back(test::serverDatagram(14, 2, "0100" "07000000"));
    client.Poll();
    EXPECT_EQ(settings.accountConfirmed, 1);
    EXPECT_NE(std::find(others.calls.begin(), others.calls.end(),
                        "AddPanelMessage(Thank you for registering with Velkari, jane!,1,0)"),
              others.calls.end());
}

TEST_F(AccountConversation, AWrongPasswordAsksAgainAndReconnectsWithTheTypedOne)
{
    setField(settings.userName, "jane");
    setField(settings.password, "wrong");
    settings.accountConfirmed = 1;
    dialogs.passwords = {"right"};

    client.Connect();
    socket.inbound.push_back(test::serverDatagram(3, 1, "4d000000"));
    client.Poll();
    socket.takeSent();
    socket.inbound.push_back(test::serverDatagram(13, 2));
    client.Poll();

    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{"Error: wrong password."});
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"password"});
    EXPECT_EQ(fieldText(settings.password), "right");
    EXPECT_TRUE(client.state().existingAccountLogin);
    auto login = sentOfType(3);
    ASSERT_TRUE(login) << "the client connects again";
    const std::string bytes(login->begin(), login->end());
    EXPECT_NE(bytes.find("right"), std::string::npos) << "with the typed password";
}

TEST_F(AccountConversation, CancellingThePasswordAndTheFormEndsThePlayer)
{
    setField(settings.userName, "jane");
    setField(settings.password, "wrong");
    client.Connect();
    socket.inbound.push_back(test::serverDatagram(3, 1, "4d000000"));
    client.Poll();
    dialogs.formAnswer = FormResult::Cancel;
    others.calls.clear();
    socket.inbound.push_back(test::serverDatagram(13, 2));
    client.Poll();
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"password", "registration"}));
    EXPECT_NE(std::find(others.calls.begin(), others.calls.end(), "EndPlayer()"), others.calls.end());
}

} // namespace
} // namespace velkari
