/*
 * Turns four server answers about the account and the listener's station name into settings
 * changes and dialogs. Constructors decode the payload into plain fields, and Handle() later acts
 * on them through the socket's ports. Both refusals disconnect before asking the user anything,
 * then either connect again or give up. Acceptance sets accountConfirmed, the flag the welcome
 * handler reads to decide whether account details must be sent again.
 */
#include "protocol/accountmessages.h"
#include "platform/translation.h"

#include "protocol/serversocket.h"
#include "state/settingsrecord.h"
#include "wire/account.h"

namespace velkari {

namespace {

// After the account was refused: ask again, or end the player when the user declines.
void retryAccountOrClose(CServerSocket& socket)
{
    // Connect() starts a whole new login; the account details go out again when the next welcome
    // arrives, not here.
    if (socket.ports().account.AccountCheck())
        socket.Connect();
    else
        socket.ports().window.EndPlayer();
}

} // namespace

void CWrongPasswordMsg::Handle(CServerSocket& socket)
{
    socket.Disconnect();
    // The refused password is never sent again: without a new one the next
    // Connect asks first.
    setField(socket.settings().password, "");
    socket.prompts().messageBox(Message(QT_TRANSLATE_NOOP("Messages", "Error: wrong password.")));
    std::optional<std::string> typed = socket.ports().account.PasswordPrompt();
    // Cancelling and confirming an empty text count the same: the stored password stays empty, the
    // headline says so, and no new connection is started.
    if (!typed || typed->empty()) {
        socket.ports().display.SetHeadline(CServerSocket::kNoPasswordHeadline, false);
        return;
    }
    setField(socket.settings().password, *typed);
    // While accountConfirmed is 0, this makes the next welcome send name and password as an
    // existing account instead of a registration. It must be set before Connect().
    socket.state().existingAccountLogin = true;
    socket.Connect();
}

CAccountAcceptedMsg::CAccountAcceptedMsg(std::span<const uint8_t> payload)
{
    wire::AccountAccepted m;
    wire::decode(payload, m);
    newAccount = m.newAccount;
    userId = m.userId;
}

void CAccountAcceptedMsg::Handle(CServerSocket& socket)
{
    SettingsRecord& settings = socket.settings();
    settings.accountConfirmed = 1;
    std::string name = fieldText(settings.userName);
    // A new account learns its id here: the welcome carried 0.
    settings.userId = userId;
    // Any non-zero value counts as a new account; only the greeting depends on it.
    if (newAccount != 0) {
        socket.ports().display.AddPanelMessage(
            Message(QT_TRANSLATE_NOOP("Messages", "Thank you for registering with Velkari, %1!"),
                    name),
            1, 0);
    } else {
        socket.ports().display.AddPanelMessage(
            Message(QT_TRANSLATE_NOOP("Messages", "Good to have you back, %1"), name), 1, 0);
    }
    // Called last, so that the confirmed flag and the user id are already stored for whatever it
    // starts.
    socket.AccountConfirmed();
}

CRegistrationErrorMsg::CRegistrationErrorMsg(std::span<const uint8_t> payload)
{
    wire::RegistrationError m;
    wire::decode(payload, m);
    reason = m.value;
}

// Codes 0 to 4 have their own text and any other value, such as 7 or -1, gets the general one. The
// settings are needed for code 4 only, which quotes the user name.
std::string CRegistrationErrorMsg::reasonText(const SettingsRecord& settings) const
{
    switch (reason) {
    case 0:
        return Message(QT_TRANSLATE_NOOP("Messages", "Error on registration: somebody already has "
                                                     "that name registered. Try picking another "
                                                     "name."));
    case 1:
        return Message(QT_TRANSLATE_NOOP("Messages", "Error on registration: You've used "
                                                     "characters in your registartion form that "
                                                     "aren't valid, like maybe quotation marks."));
    case 2:
        return Message(
            QT_TRANSLATE_NOOP("Messages", "Error on registration: you're already registered."));
    case 3:
        return Message(
            QT_TRANSLATE_NOOP("Messages", "Error on registration: that's not your password."));
    case 4:
        return Message(QT_TRANSLATE_NOOP("Messages", "Error on registration: nobody is "
                                                     "registered under the name '%1'."),
                       fieldText(settings.userName));
    default:
        return Message(QT_TRANSLATE_NOOP("Messages", "Error on registration. Please try again."));
    }
}

void CRegistrationErrorMsg::Handle(CServerSocket& socket)
{
    // With the flag cleared, the next welcome sends the account details again.
    socket.settings().accountConfirmed = 0;
    socket.Disconnect();
    socket.prompts().messageBox(reasonText(socket.settings()));
    retryAccountOrClose(socket);
}

CStationTakenMsg::CStationTakenMsg(std::span<const uint8_t> payload)
{
    wire::StationTaken m;
    wire::decode(payload, m);
    owner = std::move(m.ownerName);
}

std::string CStationTakenMsg::boxText() const
{
    return "I'm sorry, this station is already taken by a chap named '" + owner +
           "'. Please pick a new name.";
}

void CStationTakenMsg::Handle(CServerSocket& socket)
{
    // Withdrawn at once, without waiting for the user to answer the box.
    socket.settings().myStationPublic = 0;
    // The box and the Broadcast form wait for a person; the schedule goes on.
    socket.RunOutsideTheLine(boxText(), [&socket, text = boxText()] {
        socket.prompts().messageBox(text);
        socket.ports().myStation.BroadcastMyStation();
    });
}

} // namespace velkari
