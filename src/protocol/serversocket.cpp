#include "protocol/serversocket.h"

#include "platform/translation.h"
#include "protocol/messagefactory.h"
#include "protocol/requests.h"
#include "state/settingsrecord.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <charconv>

namespace velkari {

Q_LOGGING_CATEGORY(lcConnection, "velkari.connection", QtInfoMsg)

ServiceAddress SplitServiceAddress(const std::string& text)
{
    ServiceAddress out;
    const auto hash = text.find('#');
    out.address = text.substr(0, hash);
    if (hash != std::string::npos) {
        out.keyText = text.substr(hash + 1);
        out.key = ParseChannelKey(out.keyText);
    }
    return out;
}

bool ParseServerAddress(const std::string& text, std::string& host, uint16_t& port)
{
    const std::string address = text.substr(0, text.find('#'));
    auto colon = address.rfind(':');
    if (colon == std::string::npos) {
        host = address;
        port = kServicePort;
        return true;
    }
    host = address.substr(0, colon);
    const char* first = address.data() + colon + 1;
    const char* last = address.data() + address.size();
    unsigned value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

int32_t ConnectionNumber(std::time_t seconds, const SettingsRecord& settings, int millisecondPart)
{
    uint32_t s = static_cast<uint32_t>(seconds);
    int u = static_cast<int8_t>(settings.userName[2]);
    uint32_t n =
        (s << 6) ^ static_cast<uint32_t>(3561 * u) ^ static_cast<uint32_t>(millisecondPart);
    return static_cast<int32_t>(n);
}

CServerSocket::CServerSocket(DatagramSocket& socket, const Clock& clock, SettingsRecord& settings,
                             Prompts& prompts, ProtocolPorts ports)
    : m_socket(socket), m_clock(clock), m_settings(settings), m_prompts(prompts), m_ports(ports)
{
}

CServerSocket::CServerSocket(DatagramSocket& socket, const Clock& clock, SettingsRecord& settings,
                             Prompts& prompts)
    : m_socket(socket), m_clock(clock), m_settings(settings), m_prompts(prompts)
{
}

CServerSocket::~CServerSocket()
{
    m_socket.close();
}

void CServerSocket::log(const std::string& text)
{
    if (m_log)
        m_log(text);
    else
        qCInfo(lcConnection, "%s", text.c_str());
}

bool CServerSocket::windowUpOrWaiting(const std::string& window) const
{
    if (window.empty())
        return false;
    if (std::find(m_openWindows.begin(), m_openWindows.end(), window) != m_openWindows.end())
        return true;
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [&](const Accepted& a) { return a.window == window; }) ||
           std::any_of(m_deferred.begin(), m_deferred.end(),
                       [&](const Deferred& d) { return d.window == window; });
}

void CServerSocket::RunOutsideTheLine(std::string window, std::function<void()> action)
{
    m_deferred.push_back({std::move(window), std::move(action)});
}

void CServerSocket::showNotice(const std::string& text)
{
    // A failing send or receive repeats on every tick inside the notice's own loop.
    if (std::find(m_openWindows.begin(), m_openWindows.end(), text) != m_openWindows.end())
        return;
    m_openWindows.push_back(text);
    m_prompts.notice(text);
    m_openWindows.erase(std::find(m_openWindows.begin(), m_openWindows.end(), text));
}

void CServerSocket::Connect()
{
    if (m_state.inService()) {
        if (m_retryAtMs)
            attemptLogin(); // "try now" during a pause
        return;
    }
    bool haveAccount =
        !fieldText(m_settings.userName).empty() && !fieldText(m_settings.password).empty();
    if (!m_state.existingAccountLogin && !haveAccount && !ports().account.AccountCheck())
        return;
    // A login names the account with its password (without a keyring none was
    // kept): ask for it rather than send one the server can only refuse.
    const bool loginNamesAccount = m_settings.accountConfirmed != 0 || m_state.existingAccountLogin;
    if (loginNamesAccount && fieldText(m_settings.password).empty()) {
        std::optional<std::string> typed = ports().account.PasswordPrompt();
        if (!typed || typed->empty()) {
            ports().display.SetHeadline(kNoPasswordHeadline, false);
            return;
        }
        setField(m_settings.password, *typed);
    }

    if (!m_created) {
        int err = m_socket.open(m_localPort);
        // Another player on this machine has the port: any port will do, since the
        // server answers the address a datagram came from.
        if (err == EADDRINUSE && m_localPort != 0) {
            err = m_socket.open(0);
            if (!err)
                log("local port " + std::to_string(m_localPort) + " is taken; using port " +
                    std::to_string(m_socket.localPort()));
        }
        if (err) {
            m_prompts.messageBox(Message(QT_TRANSLATE_NOOP("Messages", "Can't create a socket: %1"),
                                         std::to_string(err)));
            return;
        }
        std::string host;
        uint16_t port = kServicePort;
        if (!ParseServerAddress(m_serverAddress, host, port))
            err = EINVAL;
        else if (!m_resolver)
            err = m_socket.setPeer(host, port);
        if (err) {
            m_prompts.messageBox(Message(QT_TRANSLATE_NOOP("Messages", "Can't connect socket: %1"),
                                         std::to_string(err)));
            m_socket.close();
            return;
        }
    } else {
        dropQueuedDatagrams();
    }

    m_created = true;
    m_keepTrying = true;
    m_retryAtMs.reset();
    startConversation();

    DisplayPanelPort& display = ports().display;
    ports().window.EnterConnectedState();
    display.DrawStationName();
    ports().window.CloseAnimated();
    ports().drawer.OpenDrawer();

    m_state.currentStreamUrl.clear();
    m_state.playRetryUsed.clear();
    m_settings.playlistActive = 0;
    display.RemovePanelMessages(16);
    ports().playback.ClearLocalTags();
    // The address was refused at once: the first pause has begun.
    if (m_retryAtMs)
        ports().window.EnterRetryWaitState();
}

void CServerSocket::startConversation()
{
    m_socket.newConversation();
    m_lastInboundSeq = 0;
    m_lastOutboundSeq = 0;
    m_pending.clear();
    m_waiting.clear();
    m_state.currentTrack.reset();
    m_state.firstStationInfo = true;

    DisplayPanelPort& display = ports().display;
    display.ClearTicker();
    m_state.playerMode = PlayerMode::ServiceConnecting;
    m_lastKeepAlive = m_lastMinuteTick = m_clock.seconds();
    display.SetHeadline(Message(QT_TRANSLATE_NOOP("Messages", "Connecting to Velkari . . .")),
                        false);
    display.RefreshDisplayPanel();

    std::string host;
    if (m_resolver && ParseServerAddress(m_serverAddress, host, m_serverPort)) {
        m_resolver->start(host);
        m_resolving = true;
        // A dotted address is known at once.
        if (std::optional<HostResolver::Answer> answer = m_resolver->take()) {
            m_resolving = false;
            onResolved(*answer);
        }
        return;
    }
    sendLogin();
}

void CServerSocket::sendLogin()
{
    m_connectionNumber = ConnectionNumber(m_clock.seconds(), m_settings, m_clock.millisecondPart());
    CLoginMsg::fromSettings(m_settings, m_connectionNumber).Send(*this);
}

void CServerSocket::onResolved(const HostResolver::Answer& answer)
{
    int err = answer.error;
    if (!err)
        err = m_socket.setPeer(answer.address, m_serverPort);
    if (!err) {
        sendLogin();
        return;
    }
    log("the service's address " + m_serverAddress + " is not usable now (error " +
        std::to_string(err) + ")");
    // As good as a login nobody answered.
    OnConnectionLost();
}

void CServerSocket::attemptLogin()
{
    m_retryAtMs.reset();
    // Whatever came during the pause belongs to no conversation of ours.
    dropQueuedDatagrams();
    ports().window.EnterConnectedState();
    startConversation();
}

void CServerSocket::waitToRetry()
{
    const int64_t pause = m_schedule.nextPauseMs();
    m_retryAtMs = m_clock.monotonicMs() + pause;
    m_pending.clear();
    m_waiting.clear();
    const int64_t seconds = std::max<int64_t>(1, (pause + 500) / 1000);
    ports().display.SetHeadline(
        // Short enough for the headline; the next "Connecting" says it tries again.
        m_socket.keyRefused()
            ? Message(QT_TRANSLATE_NOOP("Messages", "The service's key does not match."))
            : Message(QT_TRANSLATE_NOOP("Messages", "Reconnecting to Velkari in %1 s . . ."),
                      std::to_string(seconds)),
        false);
    ports().window.EnterRetryWaitState();
}

void CServerSocket::ServiceRestarting()
{
    if (!m_state.connected())
        return;
    leaveService();
    m_schedule.reset();
    Connect();
}

void CServerSocket::sendFarewell()
{
    CStationUsageMsg(ports().stations.TopStationUsage()).Send(*this);
    CGoodbyeMsg().Send(*this);
}

void CServerSocket::Disconnect()
{
    m_keepTrying = false;
    m_resolving = false;
    m_retryAtMs.reset();
    m_schedule.reset();
    leaveService();
}

void CServerSocket::leaveService()
{
    if (m_state.playerMode == PlayerMode::ServiceListening) {
        sendFarewell();
        ports().playback.Stop();
        ports().playback.CloseInput();
        ports().playback.DisconnectReset(std::string());
    }
    m_state.playerMode = PlayerMode::Idle;
    // The farewell went out once; it is never repeated.
    m_pending.clear();
    m_waiting.clear();

    DisplayPanelPort& display = ports().display;
    ports().window.EnterLocalState();
    ports().playback.ResetTrackReadouts();
    display.DrawStationName();
    display.ClearTicker();
    ports().stations.SyncPresetButtons();
    display.RemovePanelMessages(17);
    display.ShowDefaultCover();

    if (auto event = std::move(m_state.runningEvent)) {
        if (event->UsesPane())
            event->Finish();
    }
    m_state.eventRunning = false;

    ports().drawer.CloseDrawer();
    display.RefreshDisplayPanel();
    m_state.currentTrack.reset();
    ports().window.UpdateTrackTooltip();
}

void CServerSocket::StartNextEvent()
{
    ports().stations.StartNextEvent();
}

void CServerSocket::CloseAtExit()
{
    if (!m_created)
        return;
    if (m_state.playerMode == PlayerMode::ServiceListening)
        sendFarewell();
    m_keepTrying = false;
    m_resolving = false;
    m_retryAtMs.reset();
    m_socket.close();
    m_created = false;
    m_pending.clear();
    m_waiting.clear();
}

void CServerSocket::Poll()
{
    // Also runs inside the event loops of windows opened below or by a handler:
    // the session is kept up there, and Dispatch leaves the handling for later.
    if (!m_created)
        return;
    if (m_retryAtMs) {
        if (m_clock.monotonicMs() < *m_retryAtMs)
            return;
        attemptLogin();
    }
    if (m_resolving) {
        std::optional<HostResolver::Answer> answer = m_resolver->take();
        if (!answer)
            return;
        m_resolving = false;
        onResolved(*answer);
        if (!m_state.inService() || m_resolving || m_retryAtMs)
            return;
    }
    if (m_state.connected())
        m_schedule.reset();

    std::time_t now = m_clock.seconds();
    if (m_state.playerMode == PlayerMode::ServiceListening && now - m_lastKeepAlive > 30) {
        CKeepAliveMsg(m_clock.tickCount()).Send(*this);
        m_lastKeepAlive = now;
    }
    if (m_state.playerMode == PlayerMode::ServiceListening && now - m_lastMinuteTick > 60) {
        ports().stations.TickListeningMinute();
        m_lastMinuteTick = now;
    }
    CheckRetransmit();
    if (!m_created)
        return;

    // Outside the service only an acknowledgement counts, and only a pending send
    // waits for one: with none the socket is left alone (Connect empties it).
    if (!m_state.inService() && m_pending.empty())
        return;

    // Every datagram that waits is taken now, not one a tick: at the start of a
    // session the server sends a burst, and the stream's address would wait in the
    // socket for many ticks. Each is still acknowledged and handled in order, one
    // handler at a time (Dispatch queues behind a running one).
    for (int taken = 0; taken < kReceivesPerPoll && m_created; ++taken) {
        ReceiveResult r = m_socket.receive(std::span(m_receiveBuffer.data(), kReceiveBufferSize));
        if (r.error) {
            showNotice(Message(QT_TRANSLATE_NOOP("Messages", "Can't receive: %1"),
                               std::to_string(r.error)));
            return;
        }
        if (r.discarded > 0) {
            if (!m_reportedLongDatagram) {
                m_reportedLongDatagram = true;
                log("a datagram of " + std::to_string(r.discarded) +
                    " bytes was too long to receive (" + std::to_string(kReceiveBufferSize) +
                    " at most) and was dropped");
            }
            continue;
        }
        if (r.length == 0)
            return;
        m_receiveBuffer[r.length] = 0;
        Dispatch(std::span<const uint8_t>(m_receiveBuffer.data(), r.length));
    }
}

DueIn CServerSocket::nextDue() const
{
    if (atRest())
        return std::nullopt;
    if (m_retryAtMs)
        return std::max<int64_t>(0, *m_retryAtMs - m_clock.monotonicMs());
    if (m_resolving || !m_waiting.empty())
        return 0;
    // Poll's rules, in whole seconds: a keep-alive past 30, the minute past 60, a
    // retransmission two seconds after the last send.
    DueIn due;
    if (m_state.playerMode == PlayerMode::ServiceListening) {
        due = sooner(msUntilSecond(m_clock, m_lastKeepAlive + 31),
                     msUntilSecond(m_clock, m_lastMinuteTick + 61));
    }
    for (const PendingSend& slot : m_pending)
        due = sooner(due, msUntilSecond(m_clock, slot.lastSent + 2));
    return due;
}

void CServerSocket::dropQueuedDatagrams()
{
    // What came while the player was outside the service belongs to no session.
    for (int taken = 0; taken < kReceivesPerPoll; ++taken) {
        ReceiveResult r = m_socket.receive(std::span(m_receiveBuffer.data(), kReceiveBufferSize));
        if (r.error || (r.length == 0 && r.discarded == 0))
            return;
    }
}

void CServerSocket::transmit(PendingSend& slot)
{
    int err = m_socket.send(slot.data);
    slot.sendCount += 1;
    slot.lastSent = m_clock.seconds();
    // The slot may be gone once the notice's event loop has run.
    if (err)
        showNotice(
            Message(QT_TRANSLATE_NOOP("Messages", "Can't send data: %1"), std::to_string(err)));
}

void CServerSocket::SendReliable(std::span<const uint8_t> message)
{
    if (!m_created || !m_state.inService() || message.size() < kHeaderSize)
        return;
    m_lastOutboundSeq = static_cast<int32_t>(static_cast<uint32_t>(m_lastOutboundSeq) + 1);
    PendingSend slot;
    slot.seq = m_lastOutboundSeq;
    slot.data.assign(message.begin(), message.end());
    for (int i = 0; i < 4; ++i)
        slot.data[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(slot.seq) >> (8 * i));
    m_pending.push_back(std::move(slot));
    transmit(m_pending.back());
}

void CServerSocket::SendAck(int32_t seq)
{
    if (int err = m_socket.send(FrameAck(seq)))
        showNotice(
            Message(QT_TRANSLATE_NOOP("Messages", "Can't send data: %1"), std::to_string(err)));
}

void CServerSocket::CheckRetransmit()
{
    std::time_t now = m_clock.seconds();
    // By index: a notice shown by a transmission may let other code change the list.
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        PendingSend& slot = m_pending[i];
        if (slot.lastSent >= now - 1)
            continue;
        if (slot.sendCount >= kMaxTransmissions) {
            OnConnectionLost();
            return;
        }
        transmit(slot);
    }
}

void CServerSocket::OnConnectionLost()
{
    const PlayerMode was = m_state.playerMode;
    // Whoever is still waiting for the service keeps waiting: the next attempt
    // follows a pause that grows with every unanswered one.
    if (was == PlayerMode::ServiceConnecting && m_keepTrying) {
        waitToRetry();
        return;
    }
    leaveService();
    if (was != PlayerMode::ServiceListening) {
        ports().display.SetHeadline(
            m_socket.keyRefused()
                ? Message(QT_TRANSLATE_NOOP("Messages", "The service's key does not match."))
                : Message(QT_TRANSLATE_NOOP("Messages", "Unable to connect to Velkari!")),
            false);
        return;
    }
    ports().display.SetHeadline(
        Message(QT_TRANSLATE_NOOP("Messages", "Lost connection to Velkari!")), false);
    m_schedule.reset();
    Connect();
    showNotice(Message(QT_TRANSLATE_NOOP("Messages",
                                         "You have lost your connection to Velkari, probably due "
                                         "to a flaky modem. Hang on. I'm going to try and "
                                         "reconnect you.")));
}

void CServerSocket::Dispatch(std::span<const uint8_t> datagram)
{
    std::optional<wire::Header> header = wire::readHeader(datagram);
    if (!header)
        return;
    int type = static_cast<int8_t>(header->type);
    int32_t seq = header->seq;

    if (type == kAckType) {
        auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [seq](const PendingSend& p) { return p.seq == seq; });
        if (it != m_pending.end())
            m_pending.erase(it);
        return;
    }
    if (!m_state.inService())
        return;

    int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(m_lastInboundSeq) + 1);
    if (seq > expected)
        return; // the server sends the missing ones and this one again
    if (seq < expected) {
        SendAck(seq);
        return;
    }
    if (m_waiting.size() >= kMaxWaitingMessages)
        return; // held by the server until the line has moved

    // The payload is copied out now: a nested Poll reuses the receive buffer.
    Accepted accepted;
    accepted.message = ParseServerMessage(type, datagram.subspan(kHeaderSize));
    accepted.window = accepted.message ? accepted.message->windowText()
                                       : "no such message: " + std::to_string(type);
    m_lastInboundSeq = seq;
    SendAck(seq);
    // Accepted and acknowledged, but the same window once is enough.
    if (windowUpOrWaiting(accepted.window))
        return;
    m_waiting.push_back(std::move(accepted));
    handleWaiting();
}

void CServerSocket::handleWaiting()
{
    if (m_handling)
        return;
    {
        m_handling = true;
        struct Reset
        {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_handling};
        handleLine();
    }
    while (!m_deferred.empty()) {
        Deferred d = std::move(m_deferred.front());
        m_deferred.pop_front();
        if (!d.window.empty())
            m_openWindows.push_back(d.window);
        d.action();
        if (!d.window.empty())
            m_openWindows.erase(std::find(m_openWindows.begin(), m_openWindows.end(), d.window));
    }
}

void CServerSocket::handleLine()
{
    // Connect and Disconnect empty the line; a handler may call either.
    while (!m_waiting.empty()) {
        Accepted a = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (!a.window.empty())
            m_openWindows.push_back(a.window);
        if (!a.message) {
            m_prompts.notice(a.window);
        } else {
            for (const std::string& text : a.message->parseNotices())
                ports().display.AddPanelMessage(text, 1, 0);
            a.message->Handle(*this);
        }
        if (!a.window.empty())
            m_openWindows.erase(std::find(m_openWindows.begin(), m_openWindows.end(), a.window));
    }
}

} // namespace velkari
