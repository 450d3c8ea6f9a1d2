#pragma once
// The one connection to the service: a UDP socket with its own reliability
// layer. Every message but the acknowledgement carries a sequence number and is
// acknowledged; the client keeps a copy of each of its reliable messages and
// sends it again every two seconds until it is acknowledged; five unanswered
// transmissions lose the connection. Poll, driven by the player window's 50 ms
// timer, does the keep-alive, the retransmissions and at most one receive.
// Everything runs on the user-interface thread.
//
// A handler may open a modal window; the timer keeps calling Poll inside its
// event loop. Those calls go on receiving, acknowledging, retransmitting and
// keeping the session alive, but never start a second handler: what arrives
// waits, in order, until the handler has returned.

#include "platform/channelcrypto.h"
#include "platform/clock.h"
#include "platform/datagramsocket.h"
#include "platform/hostresolver.h"
#include "platform/prompts.h"
#include "ports/playbackports.h"
#include "ports/protocolports.h"
#include "ports/stationsports.h"
#include "ports/uiports.h"
#include "protocol/reconnectschedule.h"
#include "protocol/servermessage.h"
#include "state/playerstate.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

struct SettingsRecord;

inline constexpr uint16_t kServicePort = 3167;
inline constexpr const char* kDefaultServerAddress = "localhost";
inline constexpr std::size_t kReceiveBufferSize = wire::kPlayerDatagram;
using wire::kMaxTransmissions;
// Accepted messages waiting for a handler's window to close. Beyond this the next
// one is left unacknowledged, so the server holds it and sends it again.
inline constexpr std::size_t kMaxWaitingMessages = 256;
// At most this many datagrams are taken from the socket in one poll, so a flood
// cannot hold the user interface.
inline constexpr int kReceivesPerPoll = 64;

// "host[:port]" split into its parts; the port defaults to 3167. False when the
// port is not a number from 1 to 65535. A "#KEY" after it is not part of it.
bool ParseServerAddress(const std::string& address, std::string& host, uint16_t& port);

// The service's address as a person gives it, "host[:port]#KEY" with the key of
// its sealed channel (ParseChannelKey), or without "#KEY" for the plain wire.
struct ServiceAddress
{
    std::string address; // host[:port]
    std::string keyText; // what followed "#"; empty for none
    std::optional<ChannelKey> key;
    // A key was given but is no key: the conversation must not go plain for it.
    bool badKey() const { return !keyText.empty() && !key; }
};
ServiceAddress SplitServiceAddress(const std::string& text);

// (S << 6) ^ (3561 * U) ^ M in 32-bit arithmetic: S the time in seconds, U byte
// 2 of the user-name field as a signed byte, M the millisecond part.
int32_t ConnectionNumber(std::time_t seconds, const SettingsRecord& settings, int millisecondPart);

// The connection is the service for the window's commands, for playback control
// and for the stations' selection paths.
class CServerSocket final : public MessageSender,
                            public ConnectionControl,
                            public ServiceCommands,
                            public ServicePort
{
public:
    struct PendingSend
    {
        int32_t seq = 0;
        int sendCount = 0;
        std::time_t lastSent = 0;
        // The whole message, header included. Requests may pass 1024 bytes (a
        // large MyStation publication); they are kept and repeated whole.
        std::vector<uint8_t> data;
    };

    // The headline when connecting stopped for want of a password.
    static constexpr const char* kNoPasswordHeadline =
        "Not connected: no password given. Control+C connects.";

    // Everything handed in must outlive the connection; the destructor closes
    // the socket.
    CServerSocket(DatagramSocket& socket, const Clock& clock, SettingsRecord& settings,
                  Prompts& prompts, ProtocolPorts ports);
    // The connection is made before the objects behind its ports, which read its
    // state; they are handed over with attach before the first Connect or Poll.
    CServerSocket(DatagramSocket& socket, const Clock& clock, SettingsRecord& settings,
                  Prompts& prompts);
    void attach(ProtocolPorts ports) { m_ports.emplace(ports); }
    ~CServerSocket() override;
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;

    // Read at the first Connect, when the socket is made; with a resolver, at every
    // attempt, so that a name that moved to another address is followed.
    void setServerAddress(std::string address) { m_serverAddress = std::move(address); }
    // Looks the server's name up off this thread; the login goes out on the poll
    // that collects the answer. Without one the socket looks the name up itself,
    // once, when it is made.
    void setResolver(HostResolver* resolver) { m_resolver = resolver; }
    // The first choice of local port; when it is taken the system picks a free one.
    void setLocalPort(uint16_t port) { m_localPort = port; }
    // Runs once the service has confirmed the account: the owner of the settings
    // stores them then, so no crash loses a registration.
    void setAccountConfirmed(std::function<void()> store) { m_accountConfirmed = std::move(store); }
    void AccountConfirmed()
    {
        if (m_accountConfirmed)
            m_accountConfirmed();
    }
    // Where the connection's diagnostics go (the port it took, a datagram too long
    // to receive); a Qt logging category unless a test takes them.
    void setLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }

    // Starts a login unless already in the service; makes the socket on first use
    // (a failure is shown in a message box and the next call tries again). From
    // then on the connection keeps trying, after every loss, until Disconnect.
    // While it waits out a pause between attempts, Connect tries at once.
    void Connect() override;
    // Leaves the service (with the usage report and goodbye when listening) and
    // puts the window into its local-player state; no further attempt is made.
    // Harmless in any mode.
    void Disconnect() override;
    // The service says it stops for a moment: the session is over, and a new
    // login goes out at once and is repeated until the service is back.
    void ServiceRestarting();
    // The pauses between attempts; tests hand in one with a fixed draw.
    void setReconnectSchedule(ReconnectSchedule schedule) { m_schedule = std::move(schedule); }
    // Waiting out the pause before the next attempt.
    bool retryWaiting() const { return m_retryAtMs.has_value(); }
    // Waiting for the server's address before the login.
    bool resolving() const { return m_resolving; }
    // The stations start their next schedule event (a service track has ended).
    void StartNextEvent() override;
    // Once, after the player window has closed.
    void CloseAtExit();
    // Every 50 ms: keep-alive, listening minute, retransmissions, then every
    // datagram waiting (outside the service only while a send awaits its ack).
    // Inside a handler's window it handles nothing; the messages wait.
    void Poll();
    // Poll has nothing to do: no socket, or outside the service with no send
    // awaiting its acknowledgement.
    bool atRest() const
    {
        return !m_created || (!m_state.inService() && m_pending.empty() && m_waiting.empty());
    }
    // When Poll has timed work next: the next attempt, the keep-alive, the listening
    // minute or a retransmission. A datagram that arrives is not timed: whoever
    // drives Poll watches descriptor() for it.
    DueIn nextDue() const;
    // The socket to watch for datagrams; -1 while Poll would leave them waiting.
    int descriptor() const
    {
        return m_created && (m_state.inService() || !m_pending.empty()) ? m_socket.descriptor()
                                                                        : -1;
    }
    // Numbers, keeps and sends a request; dropped outside the service, where no
    // server listens and an unanswered request would only fake a lost connection.
    void SendReliable(std::span<const uint8_t> message) override;
    void SendAck(int32_t seq);
    void CheckRetransmit();
    void OnConnectionLost();
    // One received datagram: acknowledgements, the sequence rules, then the
    // message's Handle, or a place in the waiting line while a handler runs.
    // Anything that does not fit is dropped.
    void Dispatch(std::span<const uint8_t> datagram);
    void dropQueuedDatagrams();

    ConnectionState& state() { return m_state; }
    const ConnectionState& state() const { return m_state; }
    SettingsRecord& settings() { return m_settings; }
    Prompts& prompts() { return m_prompts; }
    ProtocolPorts& ports() { return *m_ports; }
    const Clock& clock() const { return m_clock; }

    bool created() const { return m_created; }
    // The conversation goes sealed under the service's key (platform/sealedsocket.h).
    bool sealed() const { return m_socket.sealed(); }
    int32_t connectionNumber() const { return m_connectionNumber; }
    int32_t lastInboundSeq() const { return m_lastInboundSeq; }
    int32_t lastOutboundSeq() const { return m_lastOutboundSeq; }
    const std::deque<PendingSend>& pending() const { return m_pending; }
    std::size_t waitingMessages() const { return m_waiting.size(); }

    // For a handler whose window waits for a person (a box, then a form): the
    // action runs once the handler has returned, outside the line of waiting
    // messages, so what the server sends while it is up is handled meanwhile.
    // window is its text: the same window is not opened twice.
    void RunOutsideTheLine(std::string window, std::function<void()> action);

private:
    struct Accepted
    {
        std::unique_ptr<CServerMessage> message; // null for a type without a message
        std::string window; // the text of the window handling it opens, or empty
    };

    void transmit(PendingSend& slot);
    // Sequence numbers from 1 again, a fresh connection number and the login (once
    // the server's address is known).
    void startConversation();
    void sendLogin();
    // The resolver's answer: the peer is set and the login goes, or the attempt
    // counts as unanswered.
    void onResolved(const HostResolver::Answer& answer);
    // The next attempt of a listener who is waiting for the service.
    void attemptLogin();
    // An attempt went unanswered: the pause before the next, said on the face.
    void waitToRetry();
    // Disconnect without ending the attempts.
    void leaveService();
    void sendFarewell();
    // A notice of the connection's own; one with the same text already up is not
    // opened again.
    void showNotice(const std::string& text);
    bool windowUpOrWaiting(const std::string& window) const;
    // Handles the waiting messages in order, unless a handler is running already;
    // then runs what the handlers left to run outside the line.
    void handleWaiting();
    void handleLine();
    struct Deferred
    {
        std::string window;
        std::function<void()> action;
    };
    void log(const std::string& text);

    DatagramSocket& m_socket;
    const Clock& m_clock;
    SettingsRecord& m_settings;
    Prompts& m_prompts;
    std::optional<ProtocolPorts> m_ports;
    ConnectionState m_state;

    std::string m_serverAddress = kDefaultServerAddress;
    uint16_t m_localPort = kServicePort;
    std::function<void()> m_accountConfirmed;
    bool m_created = false;
    bool m_handling = false;
    bool m_reportedLongDatagram = false;
    int32_t m_connectionNumber = 0;
    int32_t m_lastInboundSeq = 0;
    int32_t m_lastOutboundSeq = 0;
    std::time_t m_lastKeepAlive = 0;
    std::time_t m_lastMinuteTick = 0;
    // Set by Connect, cleared by Disconnect: the listener wants the service, so
    // every loss is followed by another attempt.
    bool m_keepTrying = false;
    HostResolver* m_resolver = nullptr;
    bool m_resolving = false;
    uint16_t m_serverPort = kServicePort;
    // The monotonic time of the next attempt while a pause is waited out.
    std::optional<int64_t> m_retryAtMs;
    ReconnectSchedule m_schedule;
    std::deque<PendingSend> m_pending;
    std::deque<Accepted> m_waiting;
    std::deque<Deferred> m_deferred;
    // Texts of the windows up now, opened by a handler or by the connection.
    std::vector<std::string> m_openWindows;
    std::function<void(const std::string&)> m_log;
    // One byte more than the largest datagram, for the terminating zero.
    std::array<uint8_t, kReceiveBufferSize + 1> m_receiveBuffer{};
};

} // namespace velkari
