// The whole client conversation on real loopback UDP: the connection, the real
// catalogue and schedule, and a scripted server peer, with and without a
// damaged link in between. Time is a fake clock; only delivery is real.

#include "protocol/requests.h"
#include "protocol/serversocket.h"
#include "protocol/stationrequests.h"
#include "protocol/stationslink.h"
#include "scriptedpeer.h"
#include "state/settingsrecord.h"
#include "stations/playhistory.h"
#include "stations/stations.h"
#include "support/fakeclock.h"
#include "support/recordingprompts.h"
#include "support/recordingprotocolports.h"
#include "support/recordingstationports.h"
#include "support/requestingdrawer.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace velkari {
namespace {

using test::Bytes;
using test::hex;
using test::toHex;

// The client as the app wires it, with recording fakes for what it shows.
struct ClientWorld
{
    ClientWorld()
    {
        setField(settings.userName, "alice");
        setField(settings.password, "pw");
        setField(settings.currentStation.code, "jazz");
        setField(settings.email, "a@b.c");
        setField(settings.gender, "male");
        conn.setLocalPort(0);
    }

    // One 50 ms timer tick of the player window.
    void tick()
    {
        conn.Poll();
        stations.tickRunningEvent();
    }

    UdpSocket socket;
    test::FakeClock clock;
    SettingsRecord settings{};
    test::RecordingPrompts prompts;
    test::RecordingProtocolPorts fake;
    test::RecordingStationPorts stationUi;
    StationCatalogue catalogue;
    PlayHistory history;
    CServerSocket conn{socket, clock, settings, prompts,
                       ProtocolPorts{fake, fake, fake, fake, fake, link, fake, fake}};
    ConnectionStationRequests requests{conn};
    test::RequestingDrawer drawer{conn};
    Stations stations{
        settings,
        catalogue,
        conn.state(),
        history,
        clock,
        prompts,
        StationPorts{requests, conn, stationUi, stationUi, stationUi, stationUi, drawer}};
    StationsLink link{stations, history, settings};
};

std::string trackTable(int count)
{
    std::string s;
    char buf[32];
    for (int i = 1; i <= count; ++i) {
        // id i, listeners 9, producer 9, artist 100 + i
        std::snprintf(buf, sizeof buf, "%02x00 99 %02x00 ", i, 100 + i);
        s += buf;
    }
    return s;
}

// A request as the peer saw it, with the sequence number blanked.
std::string unnumbered(Bytes d)
{
    d[1] = d[2] = d[3] = d[4] = 0;
    return toHex(d);
}

class Conversation : public ::testing::Test
{
protected:
    // Runs ticks (fake time standing still) until done() holds; loopback delivery
    // is real, so waiting is bounded in real time.
    void runUntil(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "conversation stalled";
            client.tick();
            peer.tick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Advances the fake clock in 50 ms ticks.
    void runFor(int seconds)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            client.clock.advanceMs(50);
            client.tick();
            peer.tick();
        }
    }
    std::size_t requestCount() const { return peer.requests.size(); }
    // The next request the peer accepted, keep-alives skipped.
    std::string nextRequest()
    {
        runUntil([&] {
            while (m_read < peer.requests.size() && peer.requests[m_read][0] == 9)
                ++m_read;
            return m_read < peer.requests.size();
        });
        return unnumbered(peer.requests[m_read++]);
    }

    ClientWorld client;
    test::ScriptedPeer peer;
    std::size_t m_read = 0;
};

TEST_F(Conversation, NormalConversationEndToEnd)
{
    client.conn.setServerAddress("127.0.0.1:" + std::to_string(peer.port()));
    client.conn.Connect();
    peer.attach(client.socket.localPort());

    // Login: sequence 1, unconfirmed account, the current station.
    runUntil([&] { return requestCount() >= 1; });
    ASSERT_EQ(peer.requests[0].size(), 71u);
    EXPECT_EQ(test::datagramSeq(peer.requests[0]), 1);
    int32_t cn = client.conn.connectionNumber();
    Bytes login = hex("03 01000000 00000000");
    for (int i = 0; i < 4; ++i)
        login.push_back(static_cast<uint8_t>(static_cast<uint32_t>(cn) >> (8 * i)));
    Bytes rest = hex("{48} 'jazz' 00000000 2003");
    login.insert(login.end(), rest.begin(), rest.end());
    EXPECT_EQ(toHex(peer.requests[0]), toHex(login));
    m_read = 1;

    // Welcome: registration, banner request, speed class.
    peer.send(3, "f4010000");
    EXPECT_EQ(nextRequest(), toHex(hex("04 00000000 0000 0100 'alice' 00 'pw' 00 'a@b.c' 00 "
                                       "00 00 00 00")));
    EXPECT_EQ(nextRequest(), toHex(hex("13 00000000")));
    EXPECT_EQ(nextRequest(), toHex(hex("14 00000000 0000")));
    EXPECT_EQ(client.conn.state().playerMode, PlayerMode::ServiceListening);
    EXPECT_EQ(client.settings.userId, 500);

    peer.send(14, "0100 00000000");
    runUntil([&] { return client.settings.accountConfirmed == 1; });

    // The station list fills the empty presets.
    peer.send(12, "0300 'jazz' 'Jazz' 00 'rock' 'Rock' 00 'folk' 'Folk' 00");
    runUntil([&] { return client.catalogue.size() == 3; });
    EXPECT_EQ(fieldText(client.settings.presets[0].code), "jazz");
    EXPECT_EQ(fieldText(client.settings.presets[2].name), "Folk");

    // Station information is answered by ready.
    peer.send(7, "'jazz' 00000000 'Jazz' 00 0300 0100 " + trackTable(3));
    EXPECT_EQ(nextRequest(), toHex(hex("10 00000000")));
    EXPECT_EQ(client.catalogue.FindStationByCode("jazz")->trackCount(), 3);

    // A track event: the chosen track, then ready.
    peer.send(17, "0000 01000000");
    std::string chosen = nextRequest();
    ASSERT_TRUE(client.conn.state().currentTrack);
    int trackId = client.conn.state().currentTrack->trackId;
    char idHex[8];
    std::snprintf(idHex, sizeof idHex, "%02x00", trackId);
    EXPECT_EQ(chosen, toHex(hex(std::string("08 00000000 ") + idHex)));
    EXPECT_EQ(nextRequest(), toHex(hex("10 00000000")));

    // Stream, details and headlines reach playback and the display.
    peer.send(9, "00000000 'http://stream/t.mp3' 00");
    peer.send(10, "00000000 0000 0000 0000 'Song' 00 'Album' 00 'Artist' 00 'c/1.jpg' 00 00");
    peer.send(16, std::string(idHex) + "0000 'Line one' 0a 'Line two'");
    runUntil([&] { return client.fake.called("AddPanelMessage(Line two,0,16)"); });
    EXPECT_TRUE(client.fake.called("PlayServiceStream(http://stream/t.mp3)"));
    EXPECT_TRUE(client.fake.called("SetArtist(Artist)"));
    EXPECT_TRUE(client.fake.called("FetchCover(http://c/1.jpg)"));
    EXPECT_TRUE(client.fake.called("AddPanelMessage(Line one,0,16)"));
    EXPECT_EQ(client.settings.playCounter, 1);

    // Thirty seconds in: the played report (and a keep-alive along the way).
    runFor(31);
    EXPECT_EQ(nextRequest(), toHex(hex(std::string("0b 00000000 ") + idHex + " 'jazz'")));
    bool keepAliveSeen = false;
    for (const auto& r : peer.requests)
        keepAliveSeen = keepAliveSeen || r[0] == 9;
    EXPECT_TRUE(keepAliveSeen);

    // The next event waits in the queue until the stream ends.
    peer.send(17, "0000 02000000");
    runUntil([&] { return peer.unacked() == 0; });
    EXPECT_EQ(client.catalogue.FindStationByCode("jazz")->schedule.size(), 1u);
    client.stations.StartNextEvent(); // the decoder's end of input
    EXPECT_EQ(nextRequest().substr(0, 2), "08");
    EXPECT_EQ(nextRequest(), toHex(hex("10 00000000")));

    // Disconnect: the usage report and the goodbye, exactly once each.
    runUntil([&] { return client.conn.pending().empty() && peer.unacked() == 0; });
    client.conn.Disconnect();
    EXPECT_EQ(nextRequest().substr(0, 2), "0c");
    EXPECT_EQ(nextRequest(), toHex(hex("07 00000000")));
    runFor(20);
    int farewells = 0;
    for (const auto& r : peer.requests)
        farewells += (r[0] == 12 || r[0] == 7);
    EXPECT_EQ(farewells, 2);
    EXPECT_EQ(peer.repeats, 0);
    EXPECT_EQ(client.conn.state().playerMode, PlayerMode::Idle);
    EXPECT_TRUE(client.prompts.notices.empty());
    EXPECT_TRUE(client.prompts.messageBoxes.empty());
}

TEST_F(Conversation, APeerThatSendsEachEventAfterTheLastTrackEndedKeepsTheStationGoing)
{
    client.settings.accountConfirmed = 1;
    client.conn.setServerAddress("127.0.0.1:" + std::to_string(peer.port()));
    client.conn.Connect();
    peer.attach(client.socket.localPort());
    runUntil([&] { return requestCount() >= 1; });
    m_read = 1;
    peer.send(3, "f4010000");
    EXPECT_EQ(nextRequest().substr(0, 2), "13");
    EXPECT_EQ(nextRequest().substr(0, 2), "14");
    peer.send(12, "0100 'jazz' 'Jazz' 00");
    peer.send(7, "'jazz' 00000000 'Jazz' 00 0300 0100 " + trackTable(3));
    EXPECT_EQ(nextRequest(), toHex(hex("10 00000000")));

    // Tracks of 0.05 s, one of them refused; each event comes only after the
    // last track's end was answered with ready.
    for (int event = 1; event <= 4; ++event) {
        SCOPED_TRACE(event);
        char eventHex[16];
        std::snprintf(eventHex, sizeof eventHex, "0000 %02x000000", event);
        peer.send(17, eventHex);
        ASSERT_EQ(nextRequest().substr(0, 2), "08") << "the event did not start";
        EXPECT_EQ(nextRequest(), toHex(hex("10 00000000")));
        const bool refuse = event == 2;
        peer.send(9, "00000000 '" +
                         (refuse ? client.fake.refusedAddress : std::string("http://s/t.mp3")) +
                         "' 00");
        runUntil([&] { return peer.unacked() == 0; });
        if (!refuse) {
            client.clock.advanceMs(50);
            client.tick();
            client.stations.StartNextEvent(); // the decoder's end of input
        }
        EXPECT_EQ(nextRequest(), toHex(hex("10 00000000")));
        EXPECT_FALSE(client.conn.state().eventRunning);
    }
    EXPECT_EQ(client.settings.playCounter, 3); // the refused one is not counted

    // No played report for any of them, however long the station waits.
    runFor(40);
    for (const auto& r : peer.requests)
        EXPECT_NE(r[0], 11);
}

TEST_F(Conversation, SurvivesALossyLinkWithEveryMessageHandledOnceInOrder)
{
    test::LossyRelay relay(20261218, {0.12, 0.12, 0.12});
    client.settings.accountConfirmed = 1;
    client.conn.setServerAddress("127.0.0.1:" + std::to_string(relay.clientSidePort()));
    client.conn.Connect();
    relay.attach(client.socket.localPort(), peer.port());
    peer.attach(relay.peerSidePort());

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto runSteps = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            client.clock.advanceMs(50);
            client.tick();
            relay.tick();
            peer.tick();
        }
        ASSERT_TRUE(done()) << "the conversation did not complete";
    };

    runSteps([&] { return !peer.requests.empty(); });
    peer.send(3, "f4010000");
    peer.send(12, "0300 'jazz' 'Jazz' 00 'rock' 'Rock' 00 'folk' 'Folk' 00");
    peer.send(7, "'jazz' 00000000 'Jazz' 00 0300 0100 " + trackTable(3));
    const int notes = 25;
    for (int i = 1; i <= notes; ++i) {
        std::string n = "note " + std::to_string(i);
        peer.send(8, "02 '" + n + "'");
    }
    peer.send(17, "0000 01000000");
    runSteps([&] {
        return client.conn.state().currentTrack && peer.unacked() == 0 &&
               client.conn.pending().empty();
    });

    EXPECT_EQ(client.conn.state().playerMode, PlayerMode::ServiceListening);
    EXPECT_TRUE(client.prompts.notices.empty());
    std::vector<std::string> shown = client.fake.callsOf("AddPanelMessage(note");
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(notes));
    for (int i = 1; i <= notes; ++i)
        EXPECT_EQ(shown[i - 1], "AddPanelMessage(note " + std::to_string(i) + ",1,0)");
    EXPECT_EQ(client.catalogue.size(), 3);
    EXPECT_EQ(client.settings.loginCounter, 1);

    std::vector<int> types;
    for (const auto& r : peer.requests)
        if (r[0] != 9)
            types.push_back(r[0]);
    EXPECT_EQ(types, (std::vector<int>{3, 19, 20, 16, 8, 16}));
    // The link really was damaged in both ways.
    EXPECT_GT(relay.dropped, 0);
    EXPECT_GT(relay.duplicated, 0);
    EXPECT_GT(relay.reordered, 0);
}

} // namespace
} // namespace velkari
