#include "protocol/connectionmessages.h"

#include "platform/translation.h"
#include "protocol/payloadreading.h"
#include "protocol/requests.h"
#include "protocol/serversocket.h"
#include "settings/settingsrecord.h"

namespace velkari {

CEchoRequestMsg::CEchoRequestMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    first = in.i32();
    second = in.i32();
}

void CEchoRequestMsg::Handle(CServerSocket& socket)
{
    CEchoReplyMsg(first, second).Send(socket);
}

CWelcomeMsg::CWelcomeMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    userId = in.i32();
}

void CWelcomeMsg::Handle(CServerSocket& socket)
{
    SettingsRecord& settings = socket.settings();
    ConnectionState& state = socket.state();
    state.playerMode = PlayerMode::ServiceListening;
    settings.loginCounter += 1;
    settings.userId = userId;

    DisplayPanelPort& display = socket.ports().display;
    display.ClearTicker();
    display.SetHeadline("Connected to Velkari", false);

    if (settings.accountConfirmed == 0) {
        if (state.existingAccountLogin) {
            CExistingAccountMsg(fieldText(settings.userName), fieldText(settings.password))
                .Send(socket);
            state.existingAccountLogin = false;
        } else {
            CRegisterMsg::FromSettings(settings).Send(socket);
        }
    }
    CBannerRequestMsg().Send(socket);
    CSpeedClassMsg(settings.modemConnection).Send(socket);
}

void CForceDisconnectMsg::Handle(CServerSocket& socket)
{
    socket.Disconnect();
}

CServerTextMsg::CServerTextMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    kind = in.u8();
    text = restText(in);
}

void CServerTextMsg::Handle(CServerSocket& socket)
{
    switch (kind) {
    case NoticeWindow:
        socket.prompts().notice(text);
        break;
    case Standing:
        socket.ports().display.AddPanelMessage(text, 0, 16);
        break;
    case Restarting:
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
    ByteReader in(payload);
    recommended = in.i16();
    downloadUrl = in.text();
}

std::string CNewVersionMsg::dialogText() const
{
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
    account.OpenInBrowser(downloadUrl, [&window] { window.EndPlayer(); });
}

} // namespace velkari
