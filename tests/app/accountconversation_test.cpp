// The account flow against the connection: what the form collects is what the
// server receives, and a wrong password leads back to the password prompt.
#include "account/accountlink.h"

#include "../protocol/connectionfixture.h"
#include "protocol/requests.h"
#include "settings/settingsstore.h"
#include "support/scriptedaccountdialogs.h"
#include "web/browser.h"

#include "support/coreapp.h"
#include "support/fakeclock.h"

#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <thread>

namespace velkari {
namespace {

using FormResult = AccountDialogs::FormResult;

// Stands for a system where nothing can be launched: watching reports -1, capturing yields nothing
// and spawning fails, each at once. The fixture needs a runner only to build its BrowserLauncher,
// so its tests cannot start a real program.
class NoProcesses final : public ProcessRunner
{
public:
    int watch(const std::vector<std::string>&, std::chrono::milliseconds, std::stop_token) override
    {
        return -1;
    }
    std::optional<std::string> capture(const std::vector<std::string>&) override { return {}; }
    bool spawn(const std::vector<std::string>&) override { return false; }
};

// xdg-open that keeps going (a browser in its foreground) until the test lets it end.
class ForegroundBrowser final : public ProcessRunner
{
public:
    // Holds the calling thread until the test sets released or a stop is requested. started is set
    // before the loop, so the test can tell a running browser from one not yet launched; the stop
    // request is the way out for a test that ends before it sets released.
    int watch(const std::vector<std::string>&, std::chrono::milliseconds,
              std::stop_token stop) override
    {
        started = true;
        while (!released && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }
    std::optional<std::string> capture(const std::vector<std::string>&) override { return {}; }
    bool spawn(const std::vector<std::string>&) override { return false; }
    // Atomic because the test thread and the thread inside watch() both touch them without a lock.
    std::atomic<bool> started{false}, released{false};
};

// "Download Now!": the page opens off the interface thread, and the player ends
// once the browser has started, on the interface thread.
TEST(AccountLinkBrowser, TheNewVersionPageOpensWithoutHoldingTheWindow)
{
    test::coreApp();
    SettingsRecord settings{};
    ConnectionState state;
    test::ScriptedAccountDialogs dialogs;
    AccountFlow flow{settings, state, dialogs};
    ForegroundBrowser processes;
    BrowserLauncher browser{processes};
    test::FakeClock clock;
    AccountLink link{flow, dialogs, browser};

    bool ended = false;
    link.OpenInBrowser("http://get/new", [&] { ended = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return processes.started.load(); }));
    // Runs anything already queued for this thread, so a callback posted while watch() is still
    // looping would set ended and be caught by the next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "not before the browser has started";
    processes.released = true;
    EXPECT_TRUE(test::pumpUntil([&] { return ended; }));
}

// Runs a client against a recorded socket, with scripted dialogs in place of a person. link fills
// one of the client's eight port slots and others records the calls made through the remaining
// seven, so a test can follow a request from the form to the bytes sent and back to the player's
// reaction.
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
        // Searches only what the socket has recorded so far, and the first match wins. A test that
        // expects a second login must empty the record with takeSent() beforehand, or it gets the
        // old one.
        for (const auto& d : socket.sent)
            if (test::typeOf(d) == type)
                return d;
        return std::nullopt;
    }

    // Members are built in the order they are declared: flow takes dialogs, link takes flow and
    // browser, and client takes link, so each must stay below what it is given.
    test::ScriptedAccountDialogs dialogs;
    AccountFlow flow{settings, conn.state(), dialogs};
    NoProcesses processes;
    BrowserLauncher browser{processes};
    AccountLink link{flow, dialogs, browser};
    test::RecordingProtocolPorts others;
    CServerSocket client{
        socket, clock, settings, prompts,
        ProtocolPorts{others, others, others, others, others, others, link, others}};
};

// An unconfirmed account goes through the form first. Connect() shows it and sends the login (type
// 3), the server's type 3 answer brings out the register request (type 4), and its type 14 answer
// confirms the account.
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
    std::vector<uint8_t> expected = CRegisterMsg::fromSettings(settings).Frame();
    // The sizes must match before the bytes are compared: std::equal takes its length from reg
    // alone and would read past the end of a shorter expected frame. The first five bytes are left
    // out of the comparison.
    ASSERT_EQ(reg->size(), expected.size());
    EXPECT_TRUE(std::equal(reg->begin() + 5, reg->end(), expected.begin() + 5))
        << "the register request carries exactly the stored form fields";
    const std::string payload(reg->begin() + 5, reg->end());
    EXPECT_NE(payload.find("jane@example.org"), std::string::npos);
    EXPECT_EQ(settings.modemConnection, 0);

    socket.inbound.push_back(test::serverDatagram(14, 2,
                                                  "0100"
                                                  "07000000"));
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
    // Drops the first login from the record, so the type 3 request found below can only be the
    // reconnect.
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

// dialogs.passwords is left empty at first, which the scripted prompt treats as Cancel; the later
// Connect() has one entry to hand out.
TEST_F(AccountConversation, CancellingTheWrongPasswordPromptStaysLocalAndNeverResendsIt)
{
    setField(settings.userName, "jane");
    setField(settings.password, "wrong");
    settings.accountConfirmed = 1;
    client.Connect();
    socket.inbound.push_back(test::serverDatagram(3, 1, "4d000000"));
    client.Poll();
    socket.takeSent();
    others.calls.clear();
    socket.inbound.push_back(test::serverDatagram(13, 2));
    client.Poll();

    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"password"});
    EXPECT_FALSE(others.called("EndPlayer()"));
    EXPECT_EQ(others.callsOf("SetHeadline").back(),
              std::string("SetHeadline(") + CServerSocket::kNoPasswordHeadline + ")");
    EXPECT_EQ(client.state().playerMode, PlayerMode::Idle);
    EXPECT_FALSE(sentOfType(3)) << "no login after Cancel";

    // Control+C later: the refused password is asked for again, not sent.
    dialogs.passwords = {"right"};
    client.Connect();
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"password", "password"}));
    auto login = sentOfType(3);
    ASSERT_TRUE(login);
    const std::string bytes(login->begin(), login->end());
    EXPECT_EQ(bytes.find("wrong"), std::string::npos);
    EXPECT_NE(bytes.find("right"), std::string::npos);
}

// No keyring answered at start, so the confirmed account has no password.
TEST_F(AccountConversation, WithoutAStoredPasswordConnectAsksBeforeAnyLogin)
{
    // An empty list cancels the prompt, while a list holding an empty string confirms it with
    // nothing typed. Neither gives a password, so both must end without a login, just as "secret"
    // must lead to one.
    const struct
    {
        std::deque<std::string> typed;
        bool logsIn;
    } cases[] = {{{"secret"}, true}, {{}, false}, {{""}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.empty() ? "cancelled" : "typed '" + c.typed.front() + "'");
        // The cases share one client and one set of recorders, so each starts by clearing what the
        // last one left and taking the password away again.
        socket.takeSent();
        others.calls.clear();
        dialogs.shown.clear();
        setField(settings.userName, "jane");
        setField(settings.password, "");
        settings.accountConfirmed = 1;
        dialogs.passwords = c.typed;

        client.Connect();
        EXPECT_EQ(dialogs.shown, std::vector<std::string>{"password"});
        auto login = sentOfType(3);
        EXPECT_EQ(login.has_value(), c.logsIn);
        EXPECT_EQ(others.called("EnterConnectedState()"), c.logsIn);
        if (c.logsIn) {
            const std::string bytes(login->begin(), login->end());
            EXPECT_NE(bytes.find("secret"), std::string::npos);
            // Ends the session, so that the next case's Connect() starts from an unconnected
            // client.
            client.Disconnect();
        } else {
            EXPECT_TRUE(socket.sent.empty());
            EXPECT_EQ(others.callsOf("SetHeadline"),
                      std::vector<std::string>{std::string("SetHeadline(") +
                                               CServerSocket::kNoPasswordHeadline + ")"});
        }
    }
}

} // namespace
} // namespace velkari
