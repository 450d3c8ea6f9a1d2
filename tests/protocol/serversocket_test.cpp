// The connection's framing and reliability rules on a fake socket and clock.

#include "connectionfixture.h"
#include "platform/hostresolver.h"
#include "protocol/requests.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <set>

namespace velkari {
namespace {

using test::ConnectionTest;
using test::hex;
using test::seqOf;
using test::serverDatagram;
using test::toHex;
using test::typeOf;

// The expected numbers are fixed constants that cover negative results, a negative name character,
// 999 milliseconds and all-zero input, which gives 0. The first row turns up again on the wire:
// the login compared byte for byte in ConnectSendsTheLoginAndEntersTheConnectedState carries it.
TEST(ConnectionNumber, MixesTimeUserNameAndMilliseconds)
{
    struct
    {
        std::time_t seconds;
        // A name byte above 127 is negative where char is signed, so the row with -23 pins the
        // result for such a character.
        char nameByte2;
        int ms;
        int32_t expected;
    } cases[] = {
        {1000000000, 'i', 0, -424201071},
        {1700000000, static_cast<char>(-23), 999, -1425898506},
        {0, 0, 0, 0},
        {5, 127, 1, 452566},
    };
    for (const auto& c : cases) {
        SettingsRecord s{};
        // The rest of the record is zeroed, so the third character of the name is the only part of
        // the settings that differs between rows.
        s.userName[2] = c.nameByte2;
        EXPECT_EQ(ConnectionNumber(c.seconds, s, c.ms), c.expected) << c.seconds;
    }
}

// Without a port the address falls back to 3167. A colon commits the caller to a full decimal port
// from 1 to 65535: 65536 would wrap to 0 if it were narrowed before the range check, and "12x"
// shows that digits followed by other characters are refused, not cut short.
TEST(ServerAddress, SplitsHostAndPort)
{
    struct
    {
        const char* address;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"radio.example.net", true, "radio.example.net", 3167},
        {"10.0.0.2:4000", true, "10.0.0.2", 4000},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12x", false, "", 0},
        {"host:", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        uint16_t port = 0;
        ASSERT_EQ(ParseServerAddress(c.address, host, port), c.ok) << c.address;
        // On failure the outputs are left unchecked, so callers should not rely on what host and
        // port hold then.
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST_F(ConnectionTest, ConnectSendsTheLoginAndEntersTheConnectedState)
{
    conn.setServerAddress("192.0.2.5:4000");
    setField(settings.currentStation.code, "jazz");
    settings.currentStation.userStationId = 2;
    // Set to 1 beforehand so that the 0 expected below can only come from Connect.
    settings.playlistActive = 1;
    conn.Connect();

    // The local port and the server's port are separate: 4000 comes from the address, while the
    // socket is still bound to kServicePort.
    EXPECT_EQ(socket.boundPort, kServicePort);
    EXPECT_EQ(socket.peerHost, "192.0.2.5");
    EXPECT_EQ(socket.peerPort, 4000);
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_TRUE(conn.state().firstStationInfo);
    EXPECT_EQ(settings.playlistActive, 0);
    ASSERT_EQ(socket.sent.size(), 1u);
    // After the type byte 03 comes the sequence number 1, low byte first. The bytes 9134b7e6 are
    // -424201071 in the same order, which is the first ConnectionNumber case: its name byte 'i' is
    // the third letter of 'alice'.
    EXPECT_EQ(toHex(socket.sent[0]),
              toHex(hex("03 01000000 4d000000 9134b7e6 'pw' {14} 'alice' {27} 'jazz' 02000000 "
                        "2003")));
    EXPECT_EQ(seqOf(socket.sent[0]), 1);
    // The whole list is compared, so the order of the window calls is fixed too; an added or moved
    // call fails here.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"ClearTicker()", "SetHeadline(Connecting to Velkari . . .)",
                                        "RefreshDisplayPanel()", "EnterConnectedState()",
                                        "DrawStationName()", "CloseAnimated()", "OpenDrawer()",
                                        "RemovePanelMessages(16)", "ClearLocalTags()"}));
}

// With an empty password Connect asks AccountCheck and stops on a refusal before it opens a socket
// or leaves Idle. The refusal stays set for the second half, so that Connect can succeed only by
// skipping the check.
TEST_F(ConnectionTest, ConnectNeedsAnAccountOrTheAccountCheck)
{
    setField(settings.password, "");
    fake.accountCheckResult = false;
    conn.Connect();
    EXPECT_EQ(fake.calls, std::vector<std::string>{"AccountCheck()"});
    EXPECT_EQ(socket.openCalls, 0);
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);

    // The existing-user dialog gave the name and password: no account check.
    conn.state().existingAccountLogin = true;
    setField(settings.password, "typed");
    conn.Connect();
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_EQ(fake.callsOf("AccountCheck").size(), 1u);
}

// The second call comes while the first login is still unanswered. A second login here would start
// a rival conversation on the same socket.
TEST_F(ConnectionTest, ConnectWhileInTheServiceDoesNothing)
{
    conn.Connect();
    conn.Connect();
    EXPECT_EQ(socket.sent.size(), 1u);
}

// Each failure must leave the connection able to start over, so one object goes through all three
// and then connects. The numbers shown are Linux errno values: 98 is EADDRINUSE, 113 is
// EHOSTUNREACH and 22 is EINVAL, so the texts hold on that platform.
TEST_F(ConnectionTest, SocketFailuresShowTheirNumberAndAllowAnotherTry)
{
    socket.openError = EADDRINUSE;
    conn.Connect();
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{"Can't create a socket: 98"});
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);
    EXPECT_FALSE(conn.created());

    socket.openError = 0;
    socket.peerError = EHOSTUNREACH;
    conn.Connect();
    EXPECT_EQ(prompts.messageBoxes.back(), "Can't connect socket: 113");
    // The socket was opened before the peer was set, so this failure also has to close it again.
    EXPECT_FALSE(socket.isOpen());

    // The fake socket reports no error in this step. The 22 comes from the address itself, whose
    // port text cannot be parsed, and it reaches the user through the same message as a refused
    // peer.
    conn.setServerAddress("host:notaport");
    socket.peerError = 0;
    conn.Connect();
    EXPECT_EQ(prompts.messageBoxes.back(), "Can't connect socket: 22");

    conn.setServerAddress("127.0.0.1");
    conn.Connect();
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_EQ(socket.sent.size(), 1u);
}

TEST_F(ConnectionTest, ATakenLocalPortGivesWayToAFreeOne)
{
    // Another player on this machine holds the port.
    UdpSocket other;
    // Port 0 lets the system pick a free port. That avoids a fixed number that might be in use on
    // the test machine, and `other` stays open to the end of the test so that the port stays
    // taken.
    ASSERT_EQ(other.open(0), 0);
    const uint16_t taken = other.localPort();
    UdpSocket real;
    std::vector<std::string> logged;
    CServerSocket c(real, clock, settings, prompts, fake.ports());
    c.setLocalPort(taken);
    // Connecting a UDP socket only records the peer, so nothing has to listen on port 9 for
    // Connect to succeed.
    c.setServerAddress("127.0.0.1:9");
    c.setLog([&](const std::string& line) { logged.push_back(line); });
    c.Connect();
    ASSERT_TRUE(c.created());
    // The fallback is told to the log alone; a message box is kept for the case where no socket
    // can be made.
    EXPECT_TRUE(prompts.messageBoxes.empty());
    EXPECT_NE(real.localPort(), taken);
    EXPECT_NE(real.localPort(), 0);
    EXPECT_EQ(logged, std::vector<std::string>{"local port " + std::to_string(taken) +
                                               " is taken; using port " +
                                               std::to_string(real.localPort())});
}

TEST_F(ConnectionTest, ADatagramTooLongToReceiveIsLoggedOnce)
{
    std::vector<std::string> logged;
    conn.setLog([&](const std::string& line) { logged.push_back(line); });
    listen();
    // Number 2 is the one expected after the welcome, so a datagram of normal length with it would
    // be acknowledged. The length is therefore the only reason for the silence checked below. 8192
    // + 5 gives the 8197 in the log line.
    std::vector<uint8_t> tooLong = serverDatagram(12, 2, "0000");
    tooLong.resize(kReceiveBufferSize + 5);
    deliver(tooLong);
    deliver(tooLong);
    EXPECT_EQ(logged, std::vector<std::string>{"a datagram of 8197 bytes was too long to receive "
                                               "(8192 at most) and was dropped"});
    EXPECT_TRUE(socket.sent.empty()); // never acknowledged: nothing of it was read
}

TEST_F(ConnectionTest, TheSocketIsMadeOncePerRun)
{
    listen();
    conn.Disconnect();
    conn.Connect();
    // Disconnect ends the session but keeps the socket open, and the next Connect uses it again.
    // Only the numbering is per session.
    EXPECT_EQ(socket.openCalls, 1);
    EXPECT_EQ(seqOf(socket.sent.back()), 1); // sequence numbers start again
}

TEST(ReconnectSchedule, PausesDoubleToThirtySecondsAndAreSpreadDownward)
{
    struct
    {
        const char* name;
        double draw;
        std::vector<int64_t> pausesMs;
    } cases[] = {
        {"no spread", 0.0, {2000, 4000, 8000, 16000, 30000, 30000, 30000}},
        {"widest spread", 1.0, {1500, 3000, 6000, 12000, 22500, 22500, 22500}},
        {"half", 0.5, {1750, 3500, 7000, 14000, 26250, 26250, 26250}},
    };
    for (const auto& c : cases) {
        ReconnectSchedule schedule([&] { return c.draw; });
        std::vector<int64_t> pauses;
        for (std::size_t i = 0; i < c.pausesMs.size(); ++i)
            pauses.push_back(schedule.nextPauseMs());
        EXPECT_EQ(pauses, c.pausesMs) << c.name;
        schedule.reset();
        EXPECT_EQ(schedule.nextPauseMs(), c.pausesMs[0]) << c.name << ": starts afresh";
    }
    // After hundreds of failures the pause is still the longest one.
    ReconnectSchedule schedule([] { return 0.0; });
    // Doubling 2000 without a bound would leave the range of int64_t at the 53rd step, so 500
    // failures check that the growth itself is held and not just the value returned.
    for (int i = 0; i < 500; ++i)
        schedule.nextPauseMs();
    EXPECT_EQ(schedule.nextPauseMs(), ReconnectSchedule::kLongestPauseMs);
}

// A schedule made without a draw function brings its own. Each one here is new, so all twenty
// values are first pauses, between 2000 * 0.75 and 2000. One repeated value would mean that
// players cut off together come back together.
TEST(ReconnectSchedule, TheSystemDrawSpreadsPlayers)
{
    std::set<int64_t> firstPauses;
    for (int i = 0; i < 20; ++i) {
        int64_t p = ReconnectSchedule().nextPauseMs();
        EXPECT_GE(p, 1500);
        EXPECT_LE(p, 2000);
        firstPauses.insert(p);
    }
    EXPECT_GT(firstPauses.size(), 1u);
}

// Runs the connection tick by tick for `seconds` and returns when each login
// went out (ms from the start), the retransmissions included.
std::vector<int64_t> runAndTimeLogins(ConnectionTest::Rig rig, int seconds,
                                      const std::function<bool()>& stop = {})
{
    std::vector<int64_t> at;
    for (int64_t t = 0; t < seconds * 1000LL; t += 50) {
        // Tested before the clock moves, so the run ends with the clock still at the tick that
        // made the condition true and the caller can act at that very moment.
        if (stop && stop())
            break;
        rig.clock.advanceMs(50);
        // The list of sent datagrams is left as it is and only the tail added by this Poll is
        // looked at, so callers can still inspect everything afterwards. A login sent before the
        // run began is not in the result.
        std::size_t before = rig.socket.sent.size();
        rig.conn.Poll();
        for (std::size_t i = before; i < rig.socket.sent.size(); ++i)
            if (typeOf(rig.socket.sent[i]) == 3)
                at.push_back(t + 50);
    }
    return at;
}

// The first send of each attempt: a login whose predecessor went out more than
// 2.5 s earlier, or the very first.
std::vector<int64_t> attemptStarts(const std::vector<int64_t>& logins)
{
    std::vector<int64_t> starts;
    // A gap of exactly 2000 ms marks a repeat within an attempt; any other gap opens a new one.
    // The exact comparison works because the 50 ms ticks divide 2000 evenly. Between attempts the
    // shortest gap is 4000: two seconds until the loss is seen, then the first pause of 2000.
    for (std::size_t i = 0; i < logins.size(); ++i)
        if (i == 0 || logins[i] - logins[i - 1] != 2000)
            starts.push_back(logins[i]);
    return starts;
}

TEST_F(ConnectionTest, AnUnansweredLoginIsTriedAgainAfterGrowingPauses)
{
    conn.Connect();
    std::vector<int64_t> logins = runAndTimeLogins(rig(), 200);
    // The first login left inside Connect, before the timed run, so its time 0 is added by hand.
    logins.insert(logins.begin(), 0);
    for (const auto& d : socket.sent)
        EXPECT_EQ(seqOf(d), 1); // every attempt is a conversation of its own
    // Each attempt is five sends two seconds apart; the loss is seen two seconds
    // after the fifth, and the pause follows.
    std::vector<int64_t> starts = attemptStarts(logins);
    ASSERT_GE(starts.size(), 6u);
    // These are the pauses of a draw of 0.0, the first row of the schedule test. Attempts
    // therefore start at 0, 12, 26, 44, 70 and 110 seconds, and then every 40 seconds.
    const std::vector<int64_t> pauses{2000, 4000, 8000, 16000, 30000};
    for (std::size_t i = 0; i < pauses.size(); ++i)
        EXPECT_EQ(starts[i + 1] - starts[i], 10000 + pauses[i]) << "attempt " << i + 1;
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_TRUE(fake.called("SetHeadline(Reconnecting to Velkari in 2 s . . .)"));
    EXPECT_TRUE(fake.called("SetHeadline(Reconnecting to Velkari in 30 s . . .)"));
    // One pause after each attempt (the last one may still be waited out).
    const std::size_t waits = fake.callsOf("EnterRetryWaitState").size();
    // The eighth attempt starts at 190 s and is given up 10 s later, just as the 200 s run ends,
    // so its pause may or may not have been entered.
    EXPECT_TRUE(waits == starts.size() || waits == starts.size() - 1) << waits;
    EXPECT_TRUE(prompts.notices.empty());
    EXPECT_TRUE(prompts.messageBoxes.empty());
}

TEST_F(ConnectionTest, ConnectDuringAPauseTriesAtOnceAndDisconnectEndsTheAttempts)
{
    conn.Connect();
    // Stops in the first pause, about ten seconds in; the 60 is only an upper limit.
    runAndTimeLogins(rig(), 60, [&] { return conn.retryWaiting(); });
    ASSERT_TRUE(conn.retryWaiting());
    socket.takeSent();
    fake.calls.clear();

    conn.Connect();
    EXPECT_FALSE(conn.retryWaiting());
    ASSERT_EQ(sentRequestTypes(), std::vector<int>{3});
    // Trying at once is a fresh conversation, not a repeat of the old login, so its number is 1
    // again.
    EXPECT_EQ(seqOf(socket.sent[0]), 1);
    EXPECT_TRUE(fake.called("EnterConnectedState()"));
    EXPECT_EQ(fake.callsOf("AccountCheck").size(), 0u);

    // Answered now, after all.
    deliver(3, "4d000000");
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);

    // Disconnect, in a pause or in an attempt, ends the trying for good.
    for (bool inPause : {true, false}) {
        conn.Disconnect();
        conn.Connect();
        runAndTimeLogins(rig(), 60, [&] { return conn.retryWaiting(); });
        // The run above ends in a pause. For the second case another Connect leaves it, so that
        // Disconnect meets a login that is still unanswered.
        if (!inPause)
            conn.Connect();
        ASSERT_EQ(conn.retryWaiting(), inPause);
        conn.Disconnect();
        EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);
        socket.takeSent();
        // The longest pause is 30 s, so any retry left scheduled would show itself well within
        // these 120 s.
        runAndTimeLogins(rig(), 120);
        EXPECT_TRUE(socket.sent.empty()) << (inPause ? "in a pause" : "in an attempt");
    }
}

TEST_F(ConnectionTest, ALostSessionIsWonBackHoweverLongTheCut)
{
    for (int cutSeconds : {20, 150, 600}) {
        SCOPED_TRACE(cutSeconds);
        // The fixture numbers the server's messages from this counter. Each new session expects
        // its first message to be 1, so the counter goes back before every welcome.
        serverSeq = 0;
        listen();
        prompts.notices.clear();
        fake.topUsage = {{"jazz", 3}};
        clock.advanceSeconds(31);
        conn.Poll(); // the keep-alive, never answered
        ASSERT_EQ(sentRequestTypes(), std::vector<int>{9});
        // The keep-alive goes out five times, two seconds apart, and the loss is seen two seconds
        // after the fifth. That makes ten one-second polls; twelve leaves a margin without hiding
        // a much later loss.
        for (int i = 0; i < 12 && conn.state().playerMode == PlayerMode::ServiceListening; ++i) {
            clock.advanceSeconds(1);
            conn.Poll();
        }
        EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
        EXPECT_TRUE(fake.called("SetHeadline(Lost connection to Velkari!)"));
        EXPECT_EQ(prompts.notices,
                  std::vector<std::string>{"You have lost your connection to Velkari, probably "
                                           "due to a flaky modem. Hang on. I'm going to try and "
                                           "reconnect you."});
        // keep-alive x5, then usage report and goodbye once each, then at once a new login
        EXPECT_EQ(sentRequestTypes(), (std::vector<int>{9, 9, 9, 9, 9, 12, 7, 3}));
        EXPECT_EQ(seqOf(socket.sent.back()), 1);

        // The cut lasts: logins go on, with nothing more than the headline.
        socket.takeSent();
        // Between them the three lengths end the cut at different points of the retry cycle, with
        // the 600 s one long past the point where pauses stop growing.
        runAndTimeLogins(rig(), cutSeconds);
        EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
        EXPECT_EQ(prompts.notices.size(), 1u);

        // The link is back: the next attempt is at most a pause (plus its own two
        // seconds of repeats) away, and its welcome is taken.
        std::vector<int64_t> logins = runAndTimeLogins(rig(), 40, [&] {
            return !conn.retryWaiting() && !socket.sent.empty() && typeOf(socket.sent.back()) == 3;
        });
        EXPECT_LE(logins.empty() ? 0 : logins.front(), 30000 + 2000);
        serverSeq = 0;
        deliver(3, "4d000000");
        EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
        conn.Disconnect();
        socket.takeSent();
        // The called() checks look through all recorded calls, so a headline left over from this
        // round would satisfy the next one.
        fake.calls.clear();
    }
}

// A name server whose answers the test hands out.
class ScriptedResolver final : public HostResolver
{
public:
    void start(const std::string& host) override
    {
        asked.push_back(host);
        // A new question discards an answer that was not collected, so an old address cannot pass
        // for the new one.
        answer.reset();
    }
    // Hands the answer over and leaves nothing behind, so each scripted answer is seen by one call
    // only. Empty means that the lookup is still running.
    std::optional<Answer> take() override { return std::exchange(answer, std::nullopt); }

    std::vector<std::string> asked;
    std::optional<Answer> answer;
};

TEST_F(ConnectionTest, TheServersNameIsLookedUpAtEveryAttemptWithoutHoldingConnect)
{
    ScriptedResolver resolver;
    std::vector<std::string> logged;
    conn.setLog([&](const std::string& line) { logged.push_back(line); });
    conn.setResolver(&resolver);
    conn.setServerAddress("radio.example:4000");
    // Connect returns with the window already in its connected look although no address is known.
    // The login waits for a Poll that finds the answer.
    conn.Connect();
    EXPECT_EQ(resolver.asked, std::vector<std::string>{"radio.example"});
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_TRUE(fake.called("EnterConnectedState()"));
    for (int i = 0; i < 100; ++i) { // five seconds of a slow name server
        clock.advanceMs(50);
        conn.Poll();
    }
    EXPECT_TRUE(socket.sent.empty()) << "a login went out before the address was known";

    resolver.answer = HostResolver::Answer{"192.0.2.8", 0};
    conn.Poll();
    EXPECT_EQ(socket.peerHost, "192.0.2.8");
    // The lookup gives only the host; the port is kept from the configured address.
    EXPECT_EQ(socket.peerPort, 4000);
    ASSERT_EQ(sentRequestTypes(), std::vector<int>{3});

    // Unanswered: the next attempt asks again and follows the name to its new
    // address.
    runAndTimeLogins(rig(), 60, [&] { return resolver.asked.size() == 2; });
    ASSERT_EQ(resolver.asked.size(), 2u);
    socket.takeSent();
    resolver.answer = HostResolver::Answer{"192.0.2.9", 0};
    conn.Poll();
    EXPECT_EQ(socket.peerHost, "192.0.2.9");
    EXPECT_EQ(sentRequestTypes(), std::vector<int>{3});

    // A name that cannot be looked up now counts as an attempt nobody answered.
    runAndTimeLogins(rig(), 60, [&] { return resolver.asked.size() == 3; });
    socket.takeSent();
    fake.calls.clear();
    resolver.answer = HostResolver::Answer{"", EHOSTUNREACH};
    conn.Poll();
    // A failed lookup takes the same road as a lost login: a pause and a headline with the time to
    // the next try. Only the log learns the reason, because a message box on every retry would
    // pile up during a long outage.
    EXPECT_TRUE(conn.retryWaiting());
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(fake.callsOf("SetHeadline").back().rfind("SetHeadline(Reconnecting to Velkari", 0),
              0u);
    EXPECT_TRUE(prompts.messageBoxes.empty());
    EXPECT_EQ(logged, std::vector<std::string>{"the service's address radio.example:4000 is not "
                                               "usable now (error 113)"});

    // Disconnect while a lookup is out: its answer, when it comes, starts nothing.
    conn.Connect(); // try now
    ASSERT_TRUE(conn.resolving());
    conn.Disconnect();
    // The answer is good and ready to be taken, so the empty list below shows that the connection
    // no longer acts on it.
    resolver.answer = HostResolver::Answer{"192.0.2.8", 0};
    conn.Poll();
    EXPECT_TRUE(socket.sent.empty());
}

TEST_F(ConnectionTest, CloseAtExitEndsTheAttempts)
{
    conn.Connect();
    runAndTimeLogins(rig(), 60, [&] { return conn.retryWaiting(); });
    conn.CloseAtExit();
    socket.takeSent();
    // Twice the longest pause, so a retry that outlived the exit would fall inside this run.
    runAndTimeLogins(rig(), 60);
    EXPECT_TRUE(socket.sent.empty());
}

TEST_F(ConnectionTest, AcknowledgedRequestsAreNotRepeated)
{
    listen();
    CReadyMsg().Send(conn);
    CBannerRequestMsg().Send(conn);
    ASSERT_EQ(conn.pending().size(), 2u);
    conn.Dispatch(FrameAck(999)); // not pending: ignored
    EXPECT_EQ(conn.pending().size(), 2u);
    // The second request is acknowledged first. Requests are matched by number, so one answered
    // out of order leaves the list while the older one stays and is the only datagram repeated two
    // seconds later.
    conn.Dispatch(FrameAck(conn.pending()[1].seq));
    ASSERT_EQ(conn.pending().size(), 1u);
    socket.takeSent();
    clock.advanceSeconds(2);
    conn.Poll();
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(typeOf(socket.sent[0]), 16);
}

TEST_F(ConnectionTest, SequenceRulesAckAndHandleEachMessageOnce)
{
    listen(); // the welcome was 1
    // The id is written as one hex digit after a 0 and becomes the low byte of a four-byte number,
    // so the helper works for ids 0 to 9 only.
    auto schedule = [](int32_t seq, int id) {
        return serverDatagram(17, seq, "0000 0" + std::to_string(id) + "000000");
    };
    deliver(schedule(2, 2));
    deliver(schedule(2, 2)); // a repeat: acknowledged again, not handled
    deliver(schedule(4, 4)); // early: dropped without acknowledgement
    deliver(schedule(3, 3));
    deliver(schedule(4, 4));
    EXPECT_EQ(
        fake.callsOf("EnqueueEvent"),
        (std::vector<std::string>{"EnqueueEvent(0,2)", "EnqueueEvent(0,3)", "EnqueueEvent(0,4)"}));
    std::vector<int32_t> acks;
    for (const auto& d : socket.sent) {
        ASSERT_EQ(typeOf(d), 0);
        ASSERT_EQ(d.size(), 5u);
        acks.push_back(seqOf(d));
    }
    // The repeat of 2 is acknowledged a second time because the first acknowledgement may have
    // been lost, and without another the server would go on repeating. The early 4 gets no answer
    // until 3 has arrived, which is what makes the server send it again.
    EXPECT_EQ(acks, (std::vector<int32_t>{2, 2, 3, 4}));
    EXPECT_EQ(conn.lastInboundSeq(), 4);
}

// Both modes outside the service are tried, Idle and UserStream. The datagrams carry number 1, the
// first of a session, so it is the mode that keeps them from being handled or acknowledged.
TEST_F(ConnectionTest, OutsideTheServiceOnlyAcknowledgementsCount)
{
    conn.Connect();
    conn.Disconnect();
    socket.takeSent();
    fake.calls.clear();
    deliver(serverDatagram(3, 1, "01000000"));
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);

    conn.state().playerMode = PlayerMode::UserStream;
    deliver(serverDatagram(17, 1, "0000 01000000"));
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_TRUE(fake.calls.empty());
}

// A burst that queued up between two ticks is taken in one: each acknowledged and
// handled in its order, the early one left for the server to repeat.
TEST_F(ConnectionTest, EveryDatagramWaitingIsTakenInOneTickInOrder)
{
    listen();
    // 2 and 3 are taken, 5 is dropped because 4 is expected, then 4 is taken. Nothing holds 5 back
    // for later; it stays unacknowledged.
    for (int32_t seq : {2, 3, 5, 4})
        socket.inbound.push_back(
            serverDatagram(17, seq, "0000 0" + std::to_string(seq) + "000000"));
    conn.Poll();
    EXPECT_TRUE(socket.inbound.empty());
    EXPECT_EQ(
        fake.callsOf("EnqueueEvent"),
        (std::vector<std::string>{"EnqueueEvent(0,2)", "EnqueueEvent(0,3)", "EnqueueEvent(0,4)"}));
    std::vector<int32_t> acks;
    for (const auto& d : socket.sent)
        acks.push_back(seqOf(d));
    EXPECT_EQ(acks, (std::vector<int32_t>{2, 3, 4}));
}

// Once the player has left the service the socket is not read on every tick, and
// what came late from the old session is dropped when the next one begins.
TEST_F(ConnectionTest, OutsideTheServiceTheSocketRestsAndALateDatagramMissesTheNextSession)
{
    listen();
    conn.Disconnect();
    const int reads = socket.receiveCalls;
    // Type 3 with number 1 is exactly what a new session waits for, so the sequence rule could not
    // tell this welcome from the real one. Connect has to empty the socket before the new session
    // reads from it.
    socket.inbound.push_back(serverDatagram(3, 1, "4d000000"));
    for (int i = 0; i < 5; ++i)
        conn.Poll();
    EXPECT_EQ(socket.receiveCalls, reads) << "the socket was read outside the service";

    conn.Connect();
    conn.Poll();
    EXPECT_TRUE(socket.inbound.empty());
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting)
        << "the old session's welcome started the new one";
}

TEST_F(ConnectionTest, TooShortDatagramsAreIgnored)
{
    listen();
    // A header is five bytes, the type and a four-byte number. The fill value 3 makes the first
    // byte look like a welcome, so a check on the type alone would not do.
    for (std::size_t n = 0; n < 5; ++n)
        deliver(std::vector<uint8_t>(n, 3));
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_TRUE(fake.calls.empty());
}

// An unknown type is acknowledged before it is reported; otherwise the server would repeat it and
// hold up the messages behind it. The type byte is shown as a signed number, so 200 appears as 200
// - 256 = -56.
TEST_F(ConnectionTest, TypesWithoutAServerMessageAreAcknowledgedAndReported)
{
    listen();
    struct
    {
        int typeByte;
        const char* shown;
    } cases[] = {{1, "no such message: 1"},
                 {4, "no such message: 4"},
                 {5, "no such message: 5"},
                 {23, "no such message: 23"},
                 {200, "no such message: -56"}};
    for (const auto& c : cases) {
        socket.takeSent();
        deliver(c.typeByte, "01020304");
        ASSERT_EQ(socket.sent.size(), 1u) << c.typeByte;
        EXPECT_EQ(typeOf(socket.sent[0]), 0);
        EXPECT_EQ(seqOf(socket.sent[0]), serverSeq);
        EXPECT_EQ(prompts.notices.back(), c.shown);
    }
    EXPECT_EQ(prompts.notices.size(), 5u);
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
}

TEST_F(ConnectionTest, KeepAliveAndListeningMinutesWhileListening)
{
    // Both periods must be exceeded, not just reached. The keep-alive is silent at 30 s and leaves
    // at 31. The first minute is counted at 61 s; at 121 only 60 s have passed since then, and at
    // 122 the second is counted. Each minute thus runs from the poll that counted the last one.
    listen();
    clock.advanceSeconds(30);
    conn.Poll();
    EXPECT_TRUE(socket.sent.empty());
    clock.advanceSeconds(1);
    conn.Poll();
    ASSERT_EQ(socket.sent.size(), 1u);
    uint32_t tick = clock.tickCount();
    std::vector<uint8_t> expected{9, 0, 0, 0, 0};
    // The body is the clock's tick count, low byte first.
    for (int i = 0; i < 4; ++i)
        expected.push_back(static_cast<uint8_t>(tick >> (8 * i)));
    std::vector<uint8_t> got = socket.sent[0];
    // The sequence number is blanked because it depends on how many requests came before, and the
    // comparison is about the rest.
    got[1] = got[2] = got[3] = got[4] = 0;
    EXPECT_EQ(toHex(got), toHex(expected));
    EXPECT_TRUE(fake.callsOf("TickListeningMinute").empty());
    // Left unanswered, the keep-alive would be repeated and would count towards the loss of the
    // session during the next steps.
    ackAll();

    clock.advanceSeconds(30);
    conn.Poll();
    EXPECT_EQ(fake.callsOf("TickListeningMinute").size(), 1u);
    clock.advanceSeconds(60);
    conn.Poll();
    EXPECT_EQ(fake.callsOf("TickListeningMinute").size(), 1u);
    clock.advanceSeconds(1);
    conn.Poll();
    EXPECT_EQ(fake.callsOf("TickListeningMinute").size(), 2u);
}

TEST_F(ConnectionTest, NoKeepAliveWhileConnecting)
{
    conn.Connect();
    // With the login acknowledged there is nothing to repeat, so 100 s of silence shows that
    // neither the keep-alive nor the minute count runs before the welcome.
    conn.Dispatch(FrameAck(1));
    socket.takeSent();
    clock.advanceSeconds(100);
    conn.Poll();
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_TRUE(fake.callsOf("TickListeningMinute").empty());
}

// Writes down when it is finished and when it is destroyed, so a test can see the order. It keeps
// a reference to the log, so the log must outlive the event.
class PaneEvent final : public CStationEvent
{
public:
    PaneEvent(std::vector<std::string>& log) : CStationEvent(1), m_log(log) {}
    ~PaneEvent() override { m_log.push_back("destroyed"); }
    int UsesPane() const override { return 1; }
    void Start() override {}
    void Finish() override { m_log.push_back("Finish"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(ConnectionTest, DisconnectWhileListeningSaysGoodbyeOnce)
{
    listen();
    fake.topUsage = {{"jazz", 12}, {"rock", 3}};
    std::vector<std::string> eventLog;
    // The connection outlives this test's local log, so Disconnect has to destroy the event while
    // the log still exists.
    conn.state().runningEvent = std::make_unique<PaneEvent>(eventLog);
    conn.state().eventRunning = true;
    conn.state().currentTrack = std::make_unique<TrackInfo>();

    conn.Disconnect();
    ASSERT_EQ(socket.sent.size(), 2u);
    // Numbers 4 and 5 follow the three requests that led to the listening state. The usage report
    // holds each station name with its count: 0c000000 is 12 for jazz, 03000000 is 3 for rock.
    EXPECT_EQ(toHex(socket.sent[0]), toHex(hex("0c 04000000 'jazz' 0c000000 'rock' 03000000")));
    EXPECT_EQ(toHex(socket.sent[1]), toHex(hex("07 05000000")));
    // Both farewells go out once and are not kept for repeating, since no session is left to
    // receive an acknowledgement. The 20 silent seconds further down confirm it.
    EXPECT_TRUE(conn.pending().empty());
    EXPECT_EQ(eventLog, (std::vector<std::string>{"Finish", "destroyed"}));
    EXPECT_FALSE(conn.state().runningEvent);
    EXPECT_FALSE(conn.state().currentTrack);
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{
                  "Stop()", "CloseInput()", "DisconnectReset()", "EnterLocalState()",
                  "ResetTrackReadouts()", "DrawStationName()", "ClearTicker()",
                  "SyncPresetButtons()", "RemovePanelMessages(17)", "ShowDefaultCover()",
                  "CloseDrawer()", "RefreshDisplayPanel()", "UpdateTrackTooltip()"}));

    clock.advanceSeconds(20);
    conn.Poll();
    EXPECT_EQ(socket.sent.size(), 2u);

    socket.takeSent();
    conn.Disconnect(); // outside the service it only resets the window
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(fake.callsOf("Stop").size(), 1u);
}

// A dropped request must also stay out of the pending list. If it were kept, a later session would
// repeat a request numbered for another one.
TEST_F(ConnectionTest, RequestsOutsideTheServiceAreDropped)
{
    CReadyMsg().Send(conn); // no socket yet
    listen();
    conn.Disconnect();
    socket.takeSent();
    CBannerRequestMsg().Send(conn);
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_TRUE(conn.pending().empty());
}

TEST_F(ConnectionTest, ARequestOver1024BytesIsKeptAndRepeatedWhole)
{
    listen();
    std::vector<MyStationTrackWeight> tracks(400);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        tracks[i] = {static_cast<int16_t>(i + 1), 5};
    CMyStationInfoMsg("Big", "", "rock", tracks, false).Send(conn);
    ASSERT_EQ(socket.sent.size(), 1u);
    // The header, "Big" and "rock" with their terminators, the lone terminator of the empty text,
    // two more bytes and three per track: 5 + 4 + 1 + 5 + 2 + 1200 = 1217.
    const std::size_t length = 5 + 4 + 1 + 5 + 2 + 3 * 400;
    EXPECT_EQ(socket.sent[0].size(), length);
    clock.advanceSeconds(2);
    conn.Poll();
    ASSERT_EQ(socket.sent.size(), 2u);
    // Compared as whole datagrams, so the repeat must carry the same sequence number too; a new
    // one would look like a second request to the server.
    EXPECT_EQ(socket.sent[1], socket.sent[0]);
}

TEST_F(ConnectionTest, CloseAtExitSaysGoodbyeOnlyWhenListening)
{
    conn.CloseAtExit(); // never connected: nothing at all
    EXPECT_EQ(socket.closeCalls, 0);

    listen();
    conn.CloseAtExit();
    EXPECT_EQ(sentRequestTypes(), (std::vector<int>{12, 7}));
    EXPECT_EQ(socket.closeCalls, 1);
    EXPECT_FALSE(conn.created());
    // The closed socket must not be polled or written to, though the timer may still fire during
    // the exit.
    conn.Poll();
    EXPECT_EQ(sentRequestTypes().size(), 2u);
}

TEST_F(ConnectionTest, CloseAtExitWhileConnectingClosesWithoutGoodbye)
{
    conn.Connect();
    socket.takeSent();
    conn.CloseAtExit();
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(socket.closeCalls, 1);
}

// The login goes on the pending list even though the first send failed, so a short network fault
// costs one two-second interval and not the attempt. The 101 is ENETUNREACH on Linux.
TEST_F(ConnectionTest, AFailedSendIsReportedAndRetransmitted)
{
    socket.sendError = ENETUNREACH;
    conn.Connect();
    EXPECT_EQ(prompts.notices, std::vector<std::string>{"Can't send data: 101"});
    ASSERT_EQ(conn.pending().size(), 1u);
    socket.sendError = 0;
    clock.advanceSeconds(2);
    conn.Poll();
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(typeOf(socket.sent[0]), 3);
}

TEST_F(ConnectionTest, AFailedReceiveIsReported)
{
    conn.Connect();
    socket.receiveError = EIO;
    conn.Poll();
    EXPECT_EQ(prompts.notices, std::vector<std::string>{"Can't receive: 5"});
    // A receive error alone does not end the attempt; only missing acknowledgements do.
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
}

// Prompts whose windows run the player's timer for a while, as a modal window's
// event loop does: whileOpen is one such loop (it gets the window's text).
class ModalPrompts final : public Prompts
{
public:
    void messageBox(const std::string& text) override { open(text); }
    NoticeResult notice(const std::string& text) override
    {
        open(text);
        return NoticeResult::Cancel;
    }
    std::function<void(const std::string&)> whileOpen;
    std::vector<std::string> opened;
    int deepest = 0;
    int stacked = 0; // windows opened over one of the same text

private:
    void open(const std::string& text)
    {
        opened.push_back(text);
        // Counted before this window joins the list, or every window would find itself there.
        stacked += std::count(m_up.begin(), m_up.end(), text) > 0;
        m_up.push_back(text);
        deepest = std::max(deepest, static_cast<int>(m_up.size()));
        // The callback may poll the connection and so come back into open() for another window.
        // m_up therefore works as a stack, and each call takes off the entry it put on.
        if (whileOpen)
            whileOpen(text);
        m_up.pop_back();
    }
    std::vector<std::string> m_up;
};

struct ModalConnection : ConnectionTest
{
    // Listening, with the first server message still to come.
    ModalConnection()
    {
        c.Connect();
        c.Dispatch(serverDatagram(3, 1, "4d000000"));
        // These are the login and the two requests that follow the welcome. With them answered, a
        // test's first request gets number 4, and the server's next message is 2.
        for (int32_t seq : {1, 2, 3})
            c.Dispatch(FrameAck(seq));
        socket.takeSent();
        fake.calls.clear();
    }
    // Runs the timer inside a window for the given time: each 50 ms the
    // connection polls, and the datagrams due then arrive.
    void runWindow(int ms, std::map<int, std::vector<std::vector<uint8_t>>> arrivals = {})
    {
        // Arrivals are looked up by exact time, so a key must be a multiple of 50 below ms or its
        // datagrams are not delivered. They are queued before Poll, so the same tick reads them.
        for (int t = 0; t < ms; t += 50) {
            if (auto it = arrivals.find(t); it != arrivals.end())
                for (auto& d : it->second)
                    socket.inbound.push_back(d);
            clock.advanceMs(50);
            c.Poll();
        }
    }
    std::vector<int32_t> acksSent()
    {
        std::vector<int32_t> acks;
        for (const auto& d : socket.sent)
            if (typeOf(d) == 0)
                acks.push_back(seqOf(d));
        return acks;
    }

    // Declared before c because c is built with a reference to it and must be destroyed first. The
    // tests drive c, not the fixture's own conn, over the shared socket and clock.
    ModalPrompts modal;
    CServerSocket c{socket, clock, settings, modal, fake.ports()};
};

TEST_F(ModalConnection, AHandlersWindowKeepsTheSessionUpAndWhatArrivesWaitsInOrder)
{
    CReadyMsg().Send(c); // still unanswered when the window opens
    socket.takeSent();
    bool handledInside = false;
    modal.whileOpen = [&](const std::string& text) {
        // Only the first window runs the timer; others close at once.
        if (text != "long notice")
            return;
        // 35 seconds: longer than the server waits for an acknowledgement, longer
        // than the keep-alive's period.
        runWindow(35000, {{100, {serverDatagram(8, 3, "02 'first'")}},
                          {200, {serverDatagram(8, 5, "02 'early'")}}, // 4 is missing
                          {300, {serverDatagram(8, 4, "02 'second'")}},
                          {400, {serverDatagram(8, 3, "02 'first'")}}, // a repeat
                          {2500, {FrameAck(4)}},
                          {32000, {FrameAck(5)}}});
        // Read at the end of the window, when 3 and 4 have long been accepted. Anything in the
        // list by now was handled before the outer handler returned.
        handledInside = !fake.callsOf("AddPanelMessage").empty();
    };
    socket.inbound.push_back(serverDatagram(8, 2, "01 'long notice'"));
    clock.advanceMs(50);
    c.Poll();

    EXPECT_FALSE(handledInside) << "a handler ran inside another handler's window";
    EXPECT_EQ(modal.deepest, 1);
    // Messages are acknowledged on acceptance, not on handling, which keeps the server from
    // repeating them for 35 s. 5 is missing because it came before 4, and the last 3 answers the
    // repeat, which is not put in the line again.
    EXPECT_EQ(acksSent(), (std::vector<int32_t>{2, 3, 4, 3}));
    // The ready request was repeated until its acknowledgement came, and the
    // keep-alive went out on time.
    std::vector<int> requests = sentRequestTypes();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), 16), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), 9), 1);
    EXPECT_EQ(c.state().playerMode, PlayerMode::ServiceListening);
    EXPECT_EQ(
        fake.callsOf("AddPanelMessage"),
        (std::vector<std::string>{"AddPanelMessage(first,1,0)", "AddPanelMessage(second,1,0)"}));
    EXPECT_EQ(c.waitingMessages(), 0u);

    // The early one was never accepted: it is handled when it comes again in order.
    socket.inbound.push_back(serverDatagram(8, 5, "02 'early'"));
    c.Poll();
    EXPECT_EQ(fake.callsOf("AddPanelMessage").back(), "AddPanelMessage(early,1,0)");
}

TEST_F(ModalConnection, APeerThatOpensWindowsOnPurposeGetsEachWindowOnce)
{
    const std::string newPlayer = "NewPlayerAvailable(A new version of the Velkari player "
                                  "exists. Downloading the new version is strongly recommended.)";
    // While "hello" is up its own text comes twice more, and types 30 and 21 come twice each. The
    // first of each pair is still waiting when the second arrives, so comparing with the open
    // window alone would not be enough to show each once.
    modal.whileOpen = [&](const std::string& text) {
        if (text != "hello")
            return;
        runWindow(1000, {{0, {serverDatagram(8, 3, "01 'hello'")}},
                         {50, {serverDatagram(30, 4, "")}},
                         {100, {serverDatagram(30, 5, "")}},
                         {150, {serverDatagram(21, 6, "0100 'http://x/'")}},
                         {200, {serverDatagram(21, 7, "0100 'http://x/'")}},
                         {250, {serverDatagram(8, 8, "01 'hello'")}},
                         {300, {serverDatagram(8, 9, "01 'other'")}}});
    };
    fake.whileNewPlayerOpen = [&] {
        // The dialog's own loop: a repeat of it while it is up opens nothing more.
        socket.inbound.push_back(serverDatagram(21, 10, "0100 'http://x/'"));
        // An ordinary message behind the repeat shows that the dialog holds handling back too, and
        // that the line moves on once it closes.
        socket.inbound.push_back(serverDatagram(8, 11, "02 'after'"));
        for (int i = 0; i < 4; ++i)
            c.Poll();
    };
    socket.inbound.push_back(serverDatagram(8, 2, "01 'hello'"));
    c.Poll();

    EXPECT_EQ(modal.opened, (std::vector<std::string>{"hello", "no such message: 30", "other"}));
    EXPECT_EQ(fake.callsOf("NewPlayerAvailable"), std::vector<std::string>{newPlayer});
    EXPECT_EQ(fake.callsOf("AddPanelMessage"),
              std::vector<std::string>{"AddPanelMessage(after,1,0)"});
    // A message that opens nothing still gets its acknowledgement. Skipping one would stop the
    // sequence there, and the server would send it over and over.
    EXPECT_EQ(acksSent(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(c.state().playerMode, PlayerMode::ServiceListening);
}

TEST_F(ModalConnection, AFullWaitingLineLeavesTheNextMessageForTheServerToRepeat)
{
    modal.whileOpen = [&](const std::string&) {
        // Sends one message more than fits. Were the limit 3, numbers 3, 4 and 5 would be taken
        // and 6 left without an answer.
        for (int32_t seq = 3; seq < 3 + static_cast<int32_t>(kMaxWaitingMessages) + 1; ++seq)
            c.Dispatch(serverDatagram(8, seq, "02 'n" + std::to_string(seq) + "'"));
    };
    c.Dispatch(serverDatagram(8, 2, "01 'wait'"));
    std::vector<int32_t> acks = acksSent();
    // One acknowledgement for the message that opened the window plus one for each that found
    // room.
    ASSERT_EQ(acks.size(), kMaxWaitingMessages + 1);
    EXPECT_EQ(acks.back(), static_cast<int32_t>(kMaxWaitingMessages) + 2);
    EXPECT_EQ(fake.callsOf("AddPanelMessage").size(), kMaxWaitingMessages);
    // Sent again by the server, it is taken now.
    c.Dispatch(serverDatagram(8, static_cast<int32_t>(kMaxWaitingMessages) + 3, "02 'last'"));
    EXPECT_EQ(fake.callsOf("AddPanelMessage").back(), "AddPanelMessage(last,1,0)");
}

TEST_F(ModalConnection, TheReconnectNoticeLetsTheNewSessionIn)
{
    PlayerMode insideNotice = PlayerMode::Idle;
    modal.whileOpen = [&](const std::string& text) {
        if (text.rfind("You have lost your connection", 0) != 0)
            return;
        // The new login is answered while the notice is still up.
        ASSERT_EQ(typeOf(socket.sent.back()), 3);
        runWindow(1000, {{100, {serverDatagram(3, 1, "4d000000")}}});
        insideNotice = c.state().playerMode;
    };
    clock.advanceSeconds(31);
    c.Poll(); // a keep-alive that is never answered
    for (int i = 0; i < 12 && modal.opened.empty(); ++i) {
        clock.advanceSeconds(1);
        c.Poll();
    }
    ASSERT_EQ(modal.opened.size(), 1u);
    // This notice is opened by a poll that saw the loss, not by a message's handler. The welcome
    // is therefore handled at once instead of waiting for the window to close.
    EXPECT_EQ(insideNotice, PlayerMode::ServiceListening);
    EXPECT_EQ(settings.loginCounter, 2);
}

TEST_F(ModalConnection, AFailureThatRepeatsInsideItsNoticeOpensOneNotice)
{
    // Every tick inside the notice fails again, and so does the reconnect.
    modal.whileOpen = [&](const std::string&) { runWindow(3000); };
    socket.sendError = ENETUNREACH;
    socket.receiveError = EIO;
    CReadyMsg().Send(c);
    EXPECT_EQ(modal.opened.front(), "Can't send data: 101");
    EXPECT_NE(std::find(modal.opened.begin(), modal.opened.end(), "Can't receive: 5"),
              modal.opened.end());
    EXPECT_EQ(modal.stacked, 0);
    EXPECT_LE(modal.deepest, 3); // the two failures and the reconnect notice
}

} // namespace
} // namespace velkari

namespace velkari {
namespace {

// One connection of the fixture's making, for tests that drive two side by side.
struct Side : ConnectionTest
{
    // GoogleTest leaves TestBody pure virtual, so an empty one is needed to create the fixture as
    // a plain object. SetUp is not run for an object made this way. The using lines open the
    // fixture's members to the test function.
    void TestBody() override {}
    using ConnectionTest::ackAll;
    using ConnectionTest::clock;
    using ConnectionTest::conn;
    using ConnectionTest::fake;
    using ConnectionTest::listen;
    using ConnectionTest::socket;
};

// The window polls the connection only when it says something is due (and when a
// datagram arrives): what it sends and does, and when, must be what a connection
// polled every 50 ms sends and does.
TEST(ConnectionDue, PolledOnlyWhenDueItDoesWhatAConnectionPolledAlwaysDoes)
{
    struct Case
    {
        const char* name;
        bool acknowledged; // the server acknowledges everything at once
    };
    for (const Case& c :
         {Case{"listening, everything acknowledged", true},
          Case{"a request goes unanswered, the session is lost and sought", false}}) {
        SCOPED_TRACE(c.name);
        Side always, due;
        // Each entry joins the time to the event, so equal lists mean the same actions at the same
        // steps and not just in the same order.
        std::vector<std::string> record[2];
        Side* sides[2] = {&always, &due};
        for (Side* s : sides) {
            s->listen();
            s->conn.SendReliable(std::vector<uint8_t>{42, 0, 0, 0, 0});
        }
        int64_t dueAt = 0;
        int duePolls = 0, steps = 0;
        for (int64_t t = 0; t < 200'000; t += 50, ++steps) {
            for (int i = 0; i < 2; ++i) {
                Side& s = *sides[i];
                // Skips only the poll. Both clocks still advance at the end of every step, so the
                // two sides stay at the same time.
                if (i == 1 && t < dueAt)
                    continue;
                s.conn.Poll();
                if (c.acknowledged)
                    s.ackAll();
                for (const auto& d : s.socket.takeSent())
                    record[i].push_back(std::to_string(t) + " sent " + std::to_string(typeOf(d)) +
                                        "#" + std::to_string(seqOf(d)));
                for (const auto& call : s.fake.calls)
                    record[i].push_back(std::to_string(t) + " " + call);
                s.fake.calls.clear();
                if (i == 1) {
                    ++duePolls;
                    // Asked after the acknowledgements, because an answered request no longer
                    // needs a repeat and the next due time changes with it.
                    const DueIn next = s.conn.nextDue();
                    // No value means nothing is due, so the side is not polled again. Otherwise
                    // the wait is at least one step. With 1980 ms left at t = 100, dueAt is 2080
                    // and the poll happens at 2100, the first step at which the other side could
                    // notice it as well.
                    dueAt = !next ? INT64_MAX : t + std::max<int64_t>(50, *next);
                }
            }
            always.clock.advanceMs(50);
            due.clock.advanceMs(50);
        }
        EXPECT_EQ(record[1], record[0]);
        // Two empty lists would also be equal, so this makes sure the comparison had something to
        // compare.
        EXPECT_FALSE(record[0].empty());
        // The run has 4000 steps, so the second side must manage with fewer than 400 polls.
        // Without this limit, a nextDue that answered 0 each time would pass.
        EXPECT_LT(duePolls, steps / 10) << "the polls did not sleep";
    }
}

} // namespace
} // namespace velkari
