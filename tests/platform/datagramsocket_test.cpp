// The POSIX datagram socket on loopback: binding, the default peer, would-block,
// oversized datagrams and error numbers.

#include "platform/datagramsocket.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velkari {
namespace {

// Waits (bounded) for one datagram: loopback delivery is real I/O.
ReceiveResult receiveWithin(UdpSocket& s, std::vector<uint8_t>& buf)
{
    // When the time is up, the last empty result goes back to the caller, so a lost datagram shows
    // as a failed length check and not as a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        ReceiveResult r = s.receive(buf);
        // Length 0 without an error counts as nothing yet, so the loop polls again.
        if (r.error || r.length || std::chrono::steady_clock::now() > deadline)
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Two sockets that name each other as peer. Both must be open before setPeer(), because a port
// number exists only once the system has replaced the requested port 0 with a real one.
struct Pair
{
    Pair()
    {
        EXPECT_EQ(a.open(0), 0);
        EXPECT_EQ(b.open(0), 0);
        EXPECT_EQ(a.setPeer("127.0.0.1", b.localPort()), 0);
        EXPECT_EQ(b.setPeer("127.0.0.1", a.localPort()), 0);
    }
    UdpSocket a, b;
};

TEST(UdpSocket, SendsAndReceivesDatagramsWhole)
{
    Pair p;
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(p.b.receive(buf).length, 0u); // nothing yet: would-block is not an error
    EXPECT_EQ(p.b.receive(buf).error, 0);

    const std::vector<uint8_t> one{3, 1, 0, 0, 0, 42}, two{0, 1, 0, 0, 0};
    // Both datagrams are queued before the first receive, so lengths of 6 and then 5 show that
    // they are not run together into 11 bytes.
    ASSERT_EQ(p.a.send(one), 0);
    ASSERT_EQ(p.a.send(two), 0);
    ReceiveResult r = receiveWithin(p.b, buf);
    ASSERT_EQ(r.length, one.size());
    EXPECT_TRUE(std::equal(one.begin(), one.end(), buf.begin()));
    r = receiveWithin(p.b, buf);
    ASSERT_EQ(r.length, two.size());
}

TEST(UdpSocket, ADatagramLargerThanTheBufferIsDiscarded)
{
    Pair p;
    std::vector<uint8_t> big(100, 7), small{1, 2, 3, 4, 5};
    // The big one goes first: 100 bytes do not fit the 64-byte buffer, and the small one can only
    // be reached once the big one has left the queue.
    ASSERT_EQ(p.a.send(big), 0);
    ASSERT_EQ(p.a.send(small), 0);
    std::vector<uint8_t> buf(64);
    ReceiveResult r = receiveWithin(p.b, buf);
    if (r.length == 0 && r.error == 0) // the big one was taken and dropped
        r = receiveWithin(p.b, buf);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.length, small.size());
}

TEST(UdpSocket, OnlyThePeerIsHeard)
{
    Pair p;
    UdpSocket stranger;
    ASSERT_EQ(stranger.open(0), 0);
    ASSERT_EQ(stranger.setPeer("127.0.0.1", p.b.localPort()), 0);
    // The stranger sends before the peer does, so without filtering the first byte received would
    // be 9.
    ASSERT_EQ(stranger.send(std::vector<uint8_t>{9, 9, 9, 9, 9}), 0);
    ASSERT_EQ(p.a.send(std::vector<uint8_t>{1, 1, 1, 1, 1}), 0);
    std::vector<uint8_t> buf(16);
    ReceiveResult r = receiveWithin(p.b, buf);
    ASSERT_EQ(r.length, 5u);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(p.b.receive(buf).length, 0u);
}

TEST(UdpSocket, AnAbsentPeerIsNotAReceiveError)
{
    // Opening and closing a socket yields a port number that was free a moment ago, so most likely
    // nobody listens there.
    UdpSocket gone;
    ASSERT_EQ(gone.open(0), 0);
    uint16_t port = gone.localPort();
    gone.close();
    UdpSocket s;
    ASSERT_EQ(s.open(0), 0);
    ASSERT_EQ(s.setPeer("127.0.0.1", port), 0);
    std::vector<uint8_t> buf(16);
    // A send to a closed local port can come back as "connection refused" on a later call. Several
    // rounds with a pause give that error time to turn up in either send() or receive().
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.send(std::vector<uint8_t>{3, 1, 0, 0, 0}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ReceiveResult r = s.receive(buf);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.length, 0u);
    }
}

TEST(UdpSocket, ErrorNumbers)
{
    UdpSocket first;
    ASSERT_EQ(first.open(0), 0);
    UdpSocket second;
    EXPECT_EQ(second.open(first.localPort()), EADDRINUSE);
    EXPECT_FALSE(second.isOpen());

    EXPECT_EQ(first.setPeer("", 3167), EINVAL);
    // The .invalid domain is reserved and never resolves, so this fails with or without a network.
    EXPECT_EQ(first.setPeer("no-such-host.invalid", 3167), EHOSTUNREACH);
    EXPECT_EQ(first.setPeer("localhost", 3167), 0);

    // Closing twice must do no harm; afterwards the port reads 0 and sending reports a bad
    // descriptor.
    first.close();
    first.close();
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(first.localPort(), 0);
    EXPECT_EQ(first.send(std::vector<uint8_t>{1}), EBADF);
}

} // namespace
} // namespace velkari
