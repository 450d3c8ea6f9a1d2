#pragma once
// A listener and the real service in one thread on one simulated clock: the
// player's connection, catalogue and schedule on one side, the service with its
// store on the other, and the seeded lossy relay between them on loopback UDP.
// Streams are not fetched or decoded: a started track "sounds" for a fixed time
// of the simulated clock and then ends, as the decoder reports the end of input.
// Minutes of listening run in a second or two, the same way every time.

#include "fixtures.h"
#include "inlineworker.h"
#include "protocol/requests.h"
#include "protocol/serversocket.h"
#include "protocol/stationrequests.h"
#include "protocol/stationslink.h"
#include "service.h"
#include "state/settingsrecord.h"
#include "stations/playhistory.h"
#include "stations/stations.h"
#include "store.h"
#include "support/fakeclock.h"
#include "support/lossyrelay.h"
#include "support/recordingprompts.h"
#include "support/recordingprotocolports.h"
#include "support/recordingstationports.h"
#include "support/requestingdrawer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace velkari::server::test {

// The service's datagram socket on loopback.
class LoopbackTransport final : public Transport
{
public:
    LoopbackTransport()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("the service cannot open its socket");
    }
    ~LoopbackTransport() override { ::close(m_fd); }
    LoopbackTransport(const LoopbackTransport&) = delete;
    LoopbackTransport& operator=(const LoopbackTransport&) = delete;

    uint16_t port() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    void sendTo(const Address& to, std::span<const uint8_t> d) override
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(to.ip);
        a.sin_port = htons(to.port);
        ::sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Hands everything waiting to the service.
    void deliver(Service& service)
    {
        uint8_t buffer[9000];
        for (;;) {
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t got =
                ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0)
                return;
            service.receive({ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)},
                            std::span<const uint8_t>(buffer, static_cast<std::size_t>(got)));
        }
    }

private:
    int m_fd = -1;
};

// What the decoder would do with the service's streams, on the simulated clock.
class SimulatedPlayback final : public PlaybackPort
{
public:
    SimulatedPlayback(const Clock& clock, int trackSeconds, int spotSeconds)
        : m_clock(clock), m_trackMs(trackSeconds * 1000), m_spotMs(spotSeconds * 1000)
    {
    }
    void attach(Stations& stations, const ConnectionState& state)
    {
        m_stations = &stations;
        m_state = &state;
    }

    bool OpenInput(const std::string&) override
    {
        m_opened = true;
        return true;
    }
    void Play() override
    {
        if (m_opened)
            start(m_spotMs);
    }
    void Stop() override { m_sounding = false; }
    void CloseInput() override
    {
        m_sounding = false;
        m_opened = false;
    }
    void DisconnectReset(const std::string&) override {}
    bool PlayServiceStream(const std::string&) override
    {
        ++tracksStarted;
        start(m_trackMs);
        return true;
    }
    void ResetTrackReadouts() override {}
    void ClearLocalTags() override {}

    // The decoder's end of input, once the stream has run its time.
    void tick()
    {
        if (!m_sounding || m_clock.monotonicMs() < m_endsAt)
            return;
        m_sounding = false;
        m_opened = false;
        if (m_state->playerMode == PlayerMode::ServiceListening)
            m_stations->StartNextEvent();
    }
    bool sounding() const { return m_sounding; }

    int tracksStarted = 0;

private:
    void start(int64_t lengthMs)
    {
        m_sounding = true;
        m_endsAt = m_clock.monotonicMs() + lengthMs;
    }

    const Clock& m_clock;
    int64_t m_trackMs, m_spotMs;
    Stations* m_stations = nullptr;
    const ConnectionState* m_state = nullptr;
    bool m_opened = false, m_sounding = false;
    int64_t m_endsAt = 0;
};

class ListeningRig
{
public:
    struct Figures
    {
        int tracksStarted = 0;
        int sessionsLost = 0;     // the player left the listening state on its own
        int reconnectsFailed = 0; // ... and its one reconnect was not answered
        int serverDrops = 0;      // sessions the service gave up on
        double secondsSilent = 0; // without sound, once sound had started
        double longestSilence = 0;
        double worstRecovery = 0; // from a lost session to sound again
    };

    // loss is the share of datagrams dropped each way; as many again are
    // duplicated or held back behind the next one.
    // extraStations: that many more stations, each with the first station's tracks.
    ListeningRig(uint32_t seed, double loss, int trackSeconds = 45, int spotSeconds = 10,
                 int extraStations = 0)
        : m_relay(seed, {loss, loss / 2, loss / 2}), m_playback(m_clock, trackSeconds, spotSeconds)
    {
        std::string error;
        m_store = Store::open((m_dir.path() / "store.db").string(), error);
        if (!m_store || !initPasswords())
            throw std::runtime_error("the store cannot be opened: " + error);
        ServiceConfig config;
        config.hashCost = HashCost::Minimum;
        m_service = std::make_unique<Service>(
            config, *m_store, m_clock, m_transport, m_worker, [this](const std::string& line) {
                if (line.find("session ends: lost") != std::string::npos)
                    ++m_figures.serverDrops;
            });
        m_service->setLibrary(library(extraStations));

        setField(m_settings.userName, "alice");
        setField(m_settings.password, "pw");
        setField(m_settings.email, "a@example.org");
        setField(m_settings.gender, "female");
        setField(m_settings.currentStation.code, "axis");
        m_connection.setLocalPort(0);
        m_connection.setLog([](const std::string&) {});
        m_connection.setServerAddress("127.0.0.1:" + std::to_string(m_relay.clientSidePort()));
        m_playback.attach(m_stations, m_connection.state());
        m_connection.Connect();
        m_relay.attach(m_socket.localPort(), m_transport.port());
    }

    // One 50 ms tick of the player window's timer, with the network and the
    // service's loop in step.
    void tick()
    {
        m_clock.advanceMs(50);
        m_connection.Poll();
        m_stations.tickRunningEvent();
        m_playback.tick();
        m_relay.tick();
        m_transport.deliver(*m_service);
        m_service->tick();
        m_relay.tick();
        account();
    }
    void run(double seconds)
    {
        for (int64_t i = 0; i < static_cast<int64_t>(seconds * 20); ++i)
            tick();
    }
    void setCut(bool cut) { m_relay.setCut(cut); }
    // Once the first track sounds, waits offset seconds, cuts the link for cut
    // seconds and gives it back: the seconds until the listener hears the station
    // again, or -1 when that takes longer than a minute.
    double healAfterCut(double offset, double cut = 20)
    {
        for (int i = 0; i < 20 * 60 && !sounding(); ++i)
            tick();
        if (!sounding())
            return -1;
        run(offset);
        setCut(true);
        run(cut);
        setCut(false);
        const double back = seconds();
        while (!(listening() && sounding()) && seconds() - back < 60)
            tick();
        return listening() && sounding() ? seconds() - back : -1;
    }

    bool listening() const
    {
        return m_connection.state().playerMode == PlayerMode::ServiceListening;
    }
    bool sounding() const { return m_playback.sounding(); }
    const StationCatalogue& catalogue() const { return m_catalogue; }
    Stations& stations() { return m_stations; }
    const SettingsRecord& settings() const { return m_settings; }
    double seconds() const { return static_cast<double>(m_clock.monotonicMs() - m_startMs) / 1000; }
    Figures figures() const
    {
        Figures f = m_figures;
        f.tracksStarted = m_playback.tracksStarted;
        return f;
    }
    const velkari::test::LossyRelay& relay() const { return m_relay; }
    // The notices and boxes the listener saw.
    const velkari::test::RecordingPrompts& prompts() const { return m_prompts; }

private:
    static std::shared_ptr<Library> library(int extraStations)
    {
        auto lib = std::make_shared<Library>();
        LibraryStation station{"axis", "Axis", "", 0, {}};
        for (int32_t id = 1; id <= 40; ++id) {
            LibraryTrack t;
            t.id = id;
            t.artistId = static_cast<int16_t>(1 + id % 7);
            t.title = "Track " + std::to_string(id);
            t.artist = "Artist " + std::to_string(t.artistId);
            t.album = "Album";
            t.stationCode = "axis";
            lib->tracks[id] = t;
            lib->artists[t.artistId] = t.artist;
            station.trackIds.push_back(id);
        }
        lib->stations.push_back(station);
        for (int i = 0; i < extraStations; ++i) {
            std::string code = std::to_string(i);
            code.insert(0, 4 - code.size(), '0');
            lib->stations.push_back(
                {code, "Station " + std::to_string(i) + " of many", "", 0, station.trackIds});
        }
        return lib;
    }

    void account()
    {
        const bool nowListening = listening();
        const bool nowSounding = sounding();
        if (m_wasListening && !nowListening) {
            ++m_figures.sessionsLost;
            m_lostAt = seconds();
        }
        if (m_lostAt >= 0 && m_connection.state().playerMode == PlayerMode::Idle &&
            !m_countedFailure) {
            ++m_figures.reconnectsFailed;
            m_countedFailure = true;
        }
        if (nowSounding && m_lostAt >= 0) {
            m_figures.worstRecovery = std::max(m_figures.worstRecovery, seconds() - m_lostAt);
            m_lostAt = -1;
            m_countedFailure = false;
        }
        if (m_heardSound && !nowSounding) {
            m_figures.secondsSilent += 0.05;
            m_silence += 0.05;
            m_figures.longestSilence = std::max(m_figures.longestSilence, m_silence);
        } else {
            m_silence = 0;
        }
        m_heardSound = m_heardSound || nowSounding;
        m_wasListening = nowListening;
    }

    velkari::test::FakeClock m_clock;
    const int64_t m_startMs = m_clock.monotonicMs();
    TempDir m_dir;
    std::unique_ptr<Store> m_store;
    InlineWorker m_worker;
    LoopbackTransport m_transport;
    std::unique_ptr<Service> m_service;
    velkari::test::LossyRelay m_relay;

    UdpSocket m_socket;
    SettingsRecord m_settings{};
    velkari::test::RecordingPrompts m_prompts;
    velkari::test::RecordingProtocolPorts m_ui;
    velkari::test::RecordingStationPorts m_stationUi;
    StationCatalogue m_catalogue;
    PlayHistory m_history;
    SimulatedPlayback m_playback;
    CServerSocket m_connection{
        m_socket, m_clock, m_settings, m_prompts,
        ProtocolPorts{m_ui, m_ui, m_ui, m_ui, m_playback, m_link, m_ui, m_ui}};
    ConnectionStationRequests m_requests{m_connection};
    velkari::test::RequestingDrawer m_drawer{m_connection};
    Stations m_stations{m_settings,
                        m_catalogue,
                        m_connection.state(),
                        m_history,
                        m_clock,
                        m_prompts,
                        StationPorts{m_requests, m_connection, m_stationUi, m_stationUi,
                                     m_stationUi, m_stationUi, m_drawer}};
    StationsLink m_link{m_stations, m_history, m_settings};

    Figures m_figures;
    bool m_wasListening = false, m_heardSound = false, m_countedFailure = false;
    double m_lostAt = -1, m_silence = 0;
};

} // namespace velkari::server::test
