// Datagrams of any length and content: each is handled as designed or dropped,
// never read outside its bytes, and leaves the connection in a state it can have.
// Runs against the real catalogue and schedule so their side is covered too.

#include "protocol/serversocket.h"
#include "protocol/stationrequests.h"
#include "protocol/stationslink.h"
#include "state/settingsrecord.h"
#include "stations/playhistory.h"
#include "stations/stations.h"
#include "support/fakeclock.h"
#include "support/fakedatagramsocket.h"
#include "support/hexbytes.h"
#include "support/recordingprompts.h"
#include "support/recordingprotocolports.h"
#include "support/recordingstationports.h"

#include <gtest/gtest.h>
#include <random>

namespace velkari {
namespace {

using test::hex;

// Fills the drawer port that Stations requires; these tests have no banner to show.
class NoBanner final : public BannerDrawer
{
public:
    void FinishBanner() override {}
    void ReleaseBanner() override {}
};

// Joins a real connection to the real catalogue, schedule and link, with fakes only at the outer
// edges. Tests feed it through sendNext, or through deliver when they choose the sequence number
// themselves; both check the state after every datagram.
class BadInput : public ::testing::Test
{
protected:
    BadInput()
    {
        setField(settings.userName, "alice");
        setField(settings.password, "pw");
        settings.accountConfirmed = 1;
        // These callbacks check what the parser hands over and then pass it on, so that a message
        // acts on the real catalogue.
        fake.onStationInfo = [this](const StationInfo& info) {
            // What the catalogue is handed always fits what it was told.
            EXPECT_GE(info.trackCount, 0);
            EXPECT_LE(info.trackCount, kMaxStationTracks);
            // A track takes five bytes in the table, the first two being its id with the low byte
            // first.
            EXPECT_EQ(info.trackTable.size(), static_cast<std::size_t>(info.trackCount) * 5);
            EXPECT_LE(info.name.size(), 32u);
            link.ApplyStationInfo(info);
        };
        fake.onStationList = [this](const std::vector<StationListEntry>& e) {
            for (const auto& s : e) {
                EXPECT_FALSE(s.code.empty());
                EXPECT_LE(s.code.size(), 4u);
                EXPECT_LE(s.name.size(), 32u);
            }
            link.ApplyStationList(e);
        };
        fake.onEnqueue = [this](int kind, int32_t id) { link.EnqueueEvent(kind, id); };
    }

    // Starts a fresh connection and logs it in. Also called by deliver whenever a datagram has
    // ended the listening state.
    void listen()
    {
        if (conn.state().inService())
            conn.Disconnect();
        conn.Connect();
        // The new connection numbers its messages from the start, and sendNext adds one first, so
        // the login message goes out as number 1.
        seq = 0;
        sendNext(3, {1, 0, 0, 0});
        ASSERT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
    }

    // Delivers a datagram with the next sequence number, so that it is handled.
    void sendNext(int type, const std::vector<uint8_t>& payload)
    {
        // A datagram is one type byte, four bytes of sequence number with the lowest first, then
        // the payload. Number 258 is sent as 2, 1, 0, 0.
        std::vector<uint8_t> d{static_cast<uint8_t>(type)};
        ++seq;
        for (int i = 0; i < 4; ++i)
            d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(seq) >> (8 * i)));
        d.insert(d.end(), payload.begin(), payload.end());
        deliver(d);
    }

    // After any amount of garbage the connection still logs in and handles a
    // well-formed station information.
    void expectStillWorking()
    {
        listen();
        // After the name come a track count of 1 (0100), another two-byte field, and one table row
        // whose id is 5 (0500).
        sendNext(7, hex("'test' 00000000 'Test' 00 0100 0a00 0500 55 0100"));
        const CStation* station = catalogue.FindStationByCode("test");
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(station->trackCount(), 1);
        EXPECT_EQ(station->tracks[0]->trackId, 5);
    }

    void deliver(const std::vector<uint8_t>& d)
    {
        // An exact-size copy: reading one byte past it is caught by the sanitizer.
        auto exact = std::make_unique<uint8_t[]>(d.size() ? d.size() : 1);
        std::copy(d.begin(), d.end(), exact.get());
        conn.Dispatch(std::span<const uint8_t>(exact.get(), d.size()));
        checkState();
        // Gives a schedule event that the datagram may have started its chance to act on the
        // catalogue as it now stands.
        stations.tickRunningEvent();
        // A message may rightly end the session. Logging in again keeps the next datagram from
        // being dropped unread; it also sets seq back, so callers must not count on seq only
        // growing.
        if (conn.state().playerMode != PlayerMode::ServiceListening)
            listen();
    }

    // A failed ASSERT here returns from this function only; the test goes on with its next
    // datagram.
    void checkState()
    {
        PlayerMode m = conn.state().playerMode;
        ASSERT_TRUE(m == PlayerMode::Idle || m == PlayerMode::ServiceConnecting ||
                    m == PlayerMode::ServiceListening);
        // The connection cannot have accepted a higher number than was sent, so a test that makes
        // up its own numbers has to raise seq first.
        ASSERT_LE(conn.lastInboundSeq(), seq);
        ASSERT_LE(conn.pending().size(), 2000u);
        for (const auto& s : catalogue.stations())
            ASSERT_LE(s->trackCount(), kMaxStationTracks);
        // Keep the fakes' logs from growing without end.
        if (socket.sent.size() > 1000)
            socket.sent.clear();
        if (fake.calls.size() > 1000)
            fake.calls.clear();
        if (prompts.notices.size() > 1000)
            prompts.notices.clear();
        if (prompts.messageBoxes.size() > 1000)
            prompts.messageBoxes.clear();
        // Acknowledges from the newest number down until nothing is pending. Without it the
        // unacknowledged messages of a long run could pile up to the limit of 2000 checked above.
        if (conn.pending().size() > 500)
            for (int32_t s = conn.lastOutboundSeq(); s > 0 && !conn.pending().empty(); --s)
                conn.Dispatch(FrameAck(s));
    }

    test::FakeDatagramSocket socket;
    test::FakeClock clock;
    SettingsRecord settings{};
    test::RecordingPrompts prompts;
    test::RecordingProtocolPorts fake;
    test::RecordingStationPorts stationUi;
    StationCatalogue catalogue;
    PlayHistory history;
    // The order of these members matters: each is built from references to those above it, with
    // the connection before the stations and the link last.
    CServerSocket conn{socket, clock, settings, prompts, fake.ports()};
    ConnectionStationRequests requests{conn};
    NoBanner drawer;
    Stations stations{
        settings,
        catalogue,
        conn.state(),
        history,
        clock,
        prompts,
        StationPorts{requests, conn, stationUi, stationUi, stationUi, stationUi, drawer}};
    StationsLink link{stations, history, settings};
    int32_t seq = 0;
};

TEST_F(BadInput, RandomPayloadsOfEveryType)
{
    listen();
    // A fixed seed gives the same datagrams on every run, so a failure can be repeated.
    std::mt19937 random(4242);
    // The type is a single byte, so this covers every value it can have, known or not.
    for (int type = 0; type < 256; ++type) {
        for (int round = 0; round < 40; ++round) {
            // Thirty rounds of 0 to 47 bytes probe the short fields and ten of up to 1499 bytes
            // the long lists.
            std::size_t len = round < 30 ? random() % 48 : random() % 1500;
            std::vector<uint8_t> payload(len);
            // At least a quarter of the bytes are made zero, so that strings often end and the
            // parser gets to the fields behind them.
            for (auto& b : payload)
                b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
            sendNext(type, payload);
        }
    }
    expectStillWorking();
}

TEST_F(BadInput, EveryTruncationAndByteFlipOfValidMessages)
{
    // Each entry is a message type and its payload without the five header bytes; quoted parts are
    // text, the rest hex. No payload may be empty, since the flips below take a remainder by its
    // size.
    const std::pair<int, std::string> valid[] = {
        {2, "01000000 02000000"},
        {7, "'jazz' 00000000 'Jazz' 00 0300 0100 0100 99 0100 0200 99 0200 0300 99 0300"},
        {8, "01 'text'"},
        {9, "00000000 'http://s' 00"},
        {10, "00000000 0100 0200 0000 'T' 00 'Al' 00 'Ar' 00 'c' 00 'http://a' 00"},
        {11, "'jazz' 00000000"},
        {12, "0300 'jazz' 'Jazz' 00 'rock' 'Rock' 00 'pop' 00 'Pop' 00"},
        {14, "0000 09000000"},
        {15, "0400"},
        {16, "01000000 'a line' 0a 'another'"},
        {17, "0000 01000000"},
        {18, "0000 'http://s' 00 'http://p' 00"},
        {19, "1e00 0100 'http://b' 00 'http://l' 00"},
        {20, "0100 'http://s' 00 'http://b' 00 'http://l' 00"},
        {21, "0100 'http://get' 00"},
        {22, "'owner' 00"},
    };
    std::mt19937 random(7);
    for (const auto& [type, text] : valid) {
        std::vector<uint8_t> p = hex(text);
        // Runs from the empty payload up to and including the full one, so the undamaged message
        // is sent too.
        for (std::size_t cut = 0; cut <= p.size(); ++cut)
            sendNext(type, std::vector<uint8_t>(p.begin(), p.begin() + cut));
        for (int flip = 0; flip < 200; ++flip) {
            // Starts from the valid bytes each time; damage that added up would soon be no better
            // than random data.
            std::vector<uint8_t> q = p;
            q[random() % q.size()] = static_cast<uint8_t>(random());
            q[random() % q.size()] = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
            sendNext(type, q);
        }
    }
    expectStillWorking();
}

TEST_F(BadInput, ServersThatLieAboutCounts)
{
    listen();
    // ff7f is 32767 with the low byte first, the largest count the field can claim.
    std::vector<uint8_t> huge = hex("'jazz' 00000000 'Jazz' 00 ff7f 0a00");
    // 400 rows really follow, so it is the catalogue's limit and not the end of the data that
    // stops the count at 256.
    for (int i = 0; i < 400; ++i)
        huge.insert(huge.end(),
                    {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x55, 1, 0});
    sendNext(7, huge);
    ASSERT_NE(catalogue.FindStationByCode("jazz"), nullptr);
    EXPECT_EQ(catalogue.FindStationByCode("jazz")->trackCount(), 256);

    sendNext(7, hex("'jazz' 00000000 'Jazz' 00 0080 0a00 0100 99 0100")); // -32768
    // A negative count becomes an empty table and also replaces the 256 tracks stored just before.
    EXPECT_EQ(catalogue.FindStationByCode("jazz")->trackCount(), 0);

    sendNext(12, hex("ff7f 'rock' 'Rock'")); // 32767 claimed, one unterminated
    // The end of the datagram ends the name, and the missing entries are not an error: what did
    // arrive is kept.
    EXPECT_NE(catalogue.FindStationByCode("rock"), nullptr);
    // A schedule event on a station whose table is empty picks nothing.
    sendNext(17, hex("0000 01000000"));
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
}

TEST_F(BadInput, SequenceNumbersAtTheExtremes)
{
    listen();
    // checkState compares the last accepted number with seq, which sendNext does not advance in
    // this test.
    seq = INT32_MAX; // raw numbers below
    // Logging in used number 1, so 2 is expected next. INT32_MAX is ahead of that and must not be
    // taken, and the final 1 is already past.
    for (int32_t s : {INT32_MIN, -1, 0, INT32_MAX, 2, 1}) {
        std::vector<uint8_t> d{17};
        for (int i = 0; i < 4; ++i)
            d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(s) >> (8 * i)));
        d.insert(d.end(), {0, 0, 1, 0, 0, 0});
        deliver(d);
    }
    EXPECT_EQ(conn.lastInboundSeq(), 2); // only the expected one was taken
    // Acknowledgements for numbers at the edges of the range must leave the session as it was.
    for (int32_t s : {INT32_MIN, -1, 0, INT32_MAX})
        conn.Dispatch(FrameAck(s));
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
}

} // namespace
} // namespace velkari
