#pragma once
// A connection wired to a fake socket, a fake clock and recording ports.

#include "protocol/serversocket.h"
#include "state/settingsrecord.h"
#include "support/fakeclock.h"
#include "support/fakedatagramsocket.h"
#include "support/hexbytes.h"
#include "support/recordingprompts.h"
#include "support/recordingprotocolports.h"

#include <gtest/gtest.h>

namespace velkari::test {

// A server datagram: type, sequence number, payload written as in hex().
inline std::vector<uint8_t> serverDatagram(int type, int32_t seq, const std::string& payload = "")
{
    std::vector<uint8_t> d{static_cast<uint8_t>(type)};
    for (int i = 0; i < 4; ++i)
        d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(seq) >> (8 * i)));
    std::vector<uint8_t> p = hex(payload);
    d.insert(d.end(), p.begin(), p.end());
    return d;
}

inline int typeOf(const std::vector<uint8_t>& d)
{
    return d.empty() ? -1 : d[0];
}

inline int32_t seqOf(const std::vector<uint8_t>& d)
{
    if (d.size() < 5)
        return -1;
    return static_cast<int32_t>(d[1] | d[2] << 8 | d[3] << 16 | static_cast<uint32_t>(d[4]) << 24);
}

class ConnectionTest : public ::testing::Test
{
protected:
    ConnectionTest()
    {
        setField(settings.userName, "alice");
        setField(settings.password, "pw");
        settings.accountConfirmed = 1;
        settings.userId = 77;
        // Pauses of exactly 2, 4, 8 ... seconds.
        conn.setReconnectSchedule(ReconnectSchedule([] { return 0.0; }));
    }

public:
    // What helpers outside the fixture drive.
    struct Rig
    {
        CServerSocket& conn;
        FakeClock& clock;
        FakeDatagramSocket& socket;
    };
    Rig rig() { return Rig{conn, clock, socket}; }

protected:
    // Delivers one datagram and runs the poll that receives it.
    void deliver(std::vector<uint8_t> datagram)
    {
        socket.inbound.push_back(std::move(datagram));
        conn.Poll();
    }
    void deliver(int type, const std::string& payload = "")
    {
        deliver(serverDatagram(type, ++serverSeq, payload));
    }

    // Connects and accepts the welcome; the datagrams and calls so far are cleared.
    void listen()
    {
        conn.Connect();
        deliver(3, "4d000000");
        ASSERT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
        ackAll();
        socket.takeSent();
        fake.calls.clear();
    }

    // Acknowledges every pending request, as a server would.
    void ackAll()
    {
        std::vector<int32_t> seqs;
        for (const auto& p : conn.pending())
            seqs.push_back(p.seq);
        for (int32_t s : seqs)
            conn.Dispatch(FrameAck(s));
    }

    // The types of the reliable requests sent (acknowledgements left out).
    std::vector<int> sentRequestTypes()
    {
        std::vector<int> types;
        for (const auto& d : socket.sent)
            if (typeOf(d) != 0)
                types.push_back(typeOf(d));
        return types;
    }

    FakeDatagramSocket socket;
    FakeClock clock;
    SettingsRecord settings{};
    RecordingPrompts prompts;
    RecordingProtocolPorts fake;
    CServerSocket conn{socket, clock, settings, prompts, fake.ports()};
    int32_t serverSeq = 0;
};

} // namespace velkari::test
