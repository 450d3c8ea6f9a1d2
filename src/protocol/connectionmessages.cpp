/*
 * Handles the messages that open, keep up and end a session with the service. The welcome does
 * most of the work: it switches the player to service listening, then sends account details if
 * they are still unconfirmed, followed by the first requests. The others answer an echo,
 * disconnect, show a server text or offer a new player.
 */
#include "protocol/connectionmessages.h"

#include "platform/translation.h"
#include "protocol/requests.h"
#include "protocol/serversocket.h"
#include "state/settingsrecord.h"
#include "wire/connection.h"

namespace velkari {

CEchoRequestMsg::CEchoRequestMsg(std::span<const uint8_t> payload)
{
    wire::EchoRequest m;
    wire::decode(payload, m);
    first = m.first;
    second = m.second;
}

void CEchoRequestMsg::Handle(CServerSocket& socket)
{
    // Both numbers go back unchanged and in the same order.
    CEchoReplyMsg(first, second).Send(socket);
}

CWelcomeMsg::CWelcomeMsg(std::span<const uint8_t> payload)
{
    wire::Welcome m;
    wire::decode(payload, m);
    userId = m.userId;
}

void CWelcomeMsg::Handle(CServerSocket& socket)
{
    SettingsRecord& settings = socket.settings();
    ConnectionState& state = socket.state();
    state.playerMode = PlayerMode::ServiceListening;
    settings.loginCounter += 1;
    // May be 0 for an account not yet registered; the acceptance message then supplies the real
    // id.
    settings.userId = userId;

    DisplayPanelPort& display = socket.ports().display;
    display.ClearTicker();
    display.SetHeadline("Connected to Velkari", false);
    // Said once, out of the way: without the service's key the wire is plain.
    if (!socket.sealed())
        display.AddPanelMessage(
            Message(QT_TRANSLATE_NOOP("Messages", "Not encrypted: no key was given for this "
                                                  "service.")),
            1, 0);

    // A confirmed account sends neither message. With accountConfirmed 0, the flag picks the login
    // of an existing account, otherwise a registration is built from the settings.
    if (settings.accountConfirmed == 0) {
        if (state.existingAccountLogin) {
            CExistingAccountMsg(fieldText(settings.userName), fieldText(settings.password))
                .Send(socket);
            // Used up by one login, so a later unconfirmed welcome registers unless the flag is
            // set again.
            state.existingAccountLogin = false;
        } else {
            CRegisterMsg::fromSettings(settings).Send(socket);
        }
    }
    // Sent on every welcome, after any account message and without waiting for its answer.
    CBannerRequestMsg().Send(socket);
    CSpeedClassMsg(settings.modemConnection).Send(socket);
}

void CForceDisconnectMsg::Handle(CServerSocket& socket)
{
    socket.Disconnect();
}

CServerTextMsg::CServerTextMsg(std::span<const uint8_t> payload)
{
    wire::ServerText m;
    wire::decode(payload, m);
    kind = m.kind;
    text = std::move(m.text);
}

void CServerTextMsg::Handle(CServerSocket& socket)
{
    // Kind 3 is added with repeat 0 and category 16 as standing information. Kind 2, or any other
    // unlisted value, falls to the default and appears as a one-time notice.
    switch (kind) {
    case NoticeWindow:
        socket.prompts().notice(text);
        break;
    case Standing:
        socket.ports().display.AddPanelMessage(text, 0, 16);
        break;
    case Restarting:
        // The socket is told first; the text itself is then shown just like an ordinary notice.
        socket.ServiceRestarting();
        socket.ports().display.AddPanelMessage(text, 1, 0);
        break;
    default:
        socket.ports().display.AddPanelMessage(text, 1, 0);
        break;
    }
}

CNewVersionMsg::CNewVersionMsg(std::span<const uint8_t> payload)
{
    wire::NewVersion m;
    wire::decode(payload, m);
    recommended = m.recommended;
    downloadUrl = std::move(m.downloadUrl);
}

std::string CNewVersionMsg::dialogText() const
{
    // Any non-zero value selects the recommendation; 0 selects the text calling this version
    // outdated.
    if (recommended != 0)
        return Message(QT_TRANSLATE_NOOP("Messages", "A new version of the Velkari player exists. "
                                                     "Downloading the new version is strongly "
                                                     "recommended."));
    return Message(QT_TRANSLATE_NOOP(
        "Messages",
        "Your version of the Velkari player is outdated. Please download a new version."));
}

void CNewVersionMsg::Handle(CServerSocket& socket)
{
    AccountPort& account = socket.ports().account;
    if (!account.NewPlayerAvailable(dialogText()))
        return;
    // Closing the player only makes sense once the download page is showing.
    PlayerWindowPort& window = socket.ports().window;
    // The closure refers to the window port itself, not to this message, so the port must exist
    // for as long as the closure may run.
    account.OpenInBrowser(downloadUrl, [&window] { window.EndPlayer(); });
}

} // namespace velkari
