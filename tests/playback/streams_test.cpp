// Network input played through the engine from small servers on loopback.

#include "enginefixtures.h"
#include "platform/curllibrary.h"
#include "playback/decoder.h"
#include "streamserver.h"
#include "support/coreapp.h"
#include "support/https/loopbackhttps.h"
#include "support/recordingprompts.h"

#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velkari {
namespace {

using namespace std::chrono_literals;

// Plays network input into WAV files that the tests can measure. The MP3 and the folder are made
// once for the suite and shared. A test starts its server, calls makePlayer, then steers the
// player with send and follows it with waitFor.
class Streams : public ::testing::Test
{
protected:
    // Leaves mp3Bytes null when the tone cannot be made, which SetUp turns into a failure of each
    // test.
    static void SetUpTestSuite()
    {
        dir = new test::TempDir;
        const std::string mp3 = dir->file("tone.mp3");
        if (test::makeToneMp3(mp3, 2.0, 1000, 128, 2))
            mp3Bytes = new std::string(test::readFile(mp3));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete mp3Bytes;
        mp3Bytes = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use
        // mp3Bytes without checking it.
        ASSERT_TRUE(mp3Bytes) << "sox or lame could not make the fixture";
        test::coreApp();
    }

    // Call it before send or waitFor. Where a test needs a second player it resets the first one
    // beforehand, so that the old player cannot add events to the cleared log.
    void makePlayer()
    {
        // The count runs on across tests because they share the folder; no player overwrites an
        // earlier recording.
        static int n = 0;
        wavPath = dir->file("stream" + std::to_string(++n) + ".wav");
        EngineOptions o;
        o.audioOutput = "wav:" + wavPath;
        o.connectTimeoutMs = 2000;
        // Short enough for the stalled servers to time out well inside waitFor's 10 seconds, yet
        // longer than the 400 ms that the stop test allows.
        o.readTimeoutMs = 500;
        events.events.clear();
        player = std::make_unique<CPlayerEvents>(prompts, o);
        player->addListener(&events);
    }
    void send(const ControlMessage& m) { SendControl(player->ControlHandle(), m); }
    // Looks at everything recorded since the log was last cleared, so an event that already came
    // once satisfies it at once. To wait for a repeat, count the events instead. Returns false
    // when the time runs out.
    bool waitFor(const std::string& event, std::chrono::milliseconds t = 10s)
    {
        return test::pumpUntil([&] { return events.has(event); }, t);
    }

    static test::TempDir* dir;
    static std::string* mp3Bytes;
    test::RecordingPrompts prompts;
    test::RecordingEvents events;
    // Declared after prompts and events, which it is given to use, so it is destroyed before them.
    std::unique_ptr<CPlayerEvents> player;
    std::string wavPath;
};

test::TempDir* Streams::dir = nullptr;
std::string* Streams::mp3Bytes = nullptr;

TEST_F(Streams, HttpIcyAndTcpServersAllDeliverTheSameSamples)
{
    struct Case
    {
        const char* what;
        const char* scheme;
        std::string head;
        // Must agree with the icy-metaint in the head: the head is sent as written, and this
        // number is what makes the server insert the blocks.
        size_t metaint;
    } cases[] = {
        {"plain HTTP", "http", "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", 0},
        {"HTTP with metadata every 8000 bytes", "http",
         "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: 8000\r\n\r\n", 8000},
        {"ICY server by tcp://", "tcp", "ICY 200 OK\r\nicy-name: Test\r\nicy-metaint: 8000\r\n\r\n",
         8000},
    };
    // Filled by the plain HTTP case, which therefore has to stay first in the table. The other two
    // must match it sample for sample, so even one metadata byte decoded as audio shows up.
    std::vector<int16_t> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::StreamServer server({c.head, *mp3Bytes, c.metaint, "StreamTitle='Velkari - Test';"});
        makePlayer();
        const std::string url = server.url(c.scheme);
        send(ControlMessage::OpenInput(url));
        send(ControlMessage::Play());
        ASSERT_TRUE(waitFor("state 3"));
        EXPECT_EQ(events.events.front(), "name " + url);
        // 128 is the bit rate the tone was encoded with.
        EXPECT_TRUE(events.has("info 128 1"));
        EXPECT_EQ(events.count("duration"), 0u); // a stream has no known length
        EXPECT_EQ(events.count("failed"), 0u);
        EXPECT_EQ(events.only("state"), (std::vector<std::string>{"state 1", "state 3"}));

        test::WavData w;
        ASSERT_TRUE(test::readWav(wavPath, w));
        // MP3 is coded in whole frames with some encoder padding, so the length is not exactly 2
        // seconds.
        EXPECT_NEAR(w.seconds(), 2.0, 0.07);
        EXPECT_GT(test::tonePower(w, 0, 1000), 0.04);
        if (reference.empty())
            reference = w.samples;
        else
            EXPECT_TRUE(w.samples == reference) << "metadata reached the decoder";

        // One connection has to be enough for the whole stream; a silent reconnect would show as a
        // second request.
        ASSERT_EQ(server.requests().size(), 1u);
        const std::string request = server.requests().front();
        EXPECT_NE(request.find("Icy-MetaData: 1\r\n"), std::string::npos);
        EXPECT_NE(request.find("User-Agent: Velkari\r\n"), std::string::npos);
        // The player goes before the server, which is destroyed at the end of this round.
        player.reset();
    }
}

// Gets a loopback port by binding to port 0, left so by the zeroed address, which makes the system
// pick a free one. getsockname then tells which it was.
int refusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd); // bound but never listening: connecting is refused
    return ntohs(addr.sin_port);
}

TEST_F(Streams, FailuresEndInAFailedPlayAndStopNotAHang)
{
    const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
    struct Case
    {
        const char* what;
        // The fields are given in the order head, body, metaint, metadata, stallAfter, answer. The
        // stalling server thus sends 9000 body bytes and goes quiet, while in "never answers" npos
        // only fills the place before the false.
        test::StreamServer::Script script;
        DecoderError error;
    } cases[] = {
        {"not found", {"HTTP/1.0 404 Not Found\r\n\r\n", "gone"}, DecoderError::HttpError},
        {"ICY refusal", {"ICY 401 Service Unavailable\r\n\r\n", ""}, DecoderError::HttpError},
        {"stalls mid-stream", {ok, *mp3Bytes, 0, "", 9000}, DecoderError::Timeout},
        {"never answers", {ok, "", 0, "", std::string::npos, false}, DecoderError::Timeout},
        {"serves a web page",
         {ok, "<html>" + std::string(30000, ' ') + "</html>"},
         DecoderError::NotMpegAudio},
        {"closes at once", {ok, ""}, DecoderError::NotMpegAudio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::StreamServer server(c.script);
        makePlayer();
        send(ControlMessage::OpenInput(server.url()));
        send(ControlMessage::Play());
        const std::string failed = "failed 3 " + std::to_string(int(c.error));
        // Once the stopped state is seen, the failure must already be in the log, as the next
        // check does not wait for it.
        ASSERT_TRUE(waitFor("state 0"));
        EXPECT_TRUE(events.has(failed));
        EXPECT_FALSE(events.has("state 3"));
        player.reset();
    }

    // Kept out of the table because this case must have no server at all behind the address.
    SCOPED_TRACE("refused");
    makePlayer();
    send(ControlMessage::OpenInput("http://127.0.0.1:" + std::to_string(refusedPort()) + "/"));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 0"));
    EXPECT_TRUE(events.has("failed 3 " + std::to_string(int(DecoderError::ConnectionRefused))));
}

// A service with a certificate of its own authority: refused until the player
// is told to trust that authority, then played as any stream.
TEST_F(Streams, AnHttpsStreamOfAPrivateAuthorityPlaysOnceItIsTrusted)
{
    const std::filesystem::path certs = dir->file("certs");
    std::filesystem::create_directories(certs);
    ASSERT_TRUE(test::makeTestCertificates(certs));
    test::LoopbackHttpsServer server(certs);
    ASSERT_TRUE(server.listening());
    server.serve("/raved.cgi", "audio/mpeg", *mp3Bytes);
    const std::string url = server.url("/raved.cgi");

    TrustAlsoAuthorities("");
    makePlayer();
    send(ControlMessage::OpenInput(url));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 0"));
    // A certificate that cannot be verified is reported as a general network error.
    EXPECT_TRUE(events.has("failed 3 " + std::to_string(int(DecoderError::NetworkError))));
    EXPECT_FALSE(events.has("state 3"));
    player.reset();

    std::string error;
    ASSERT_TRUE(TrustAlsoAuthoritiesIn((certs / "ca.pem").string(), error)) << error;
    makePlayer();
    send(ControlMessage::OpenInput(url));
    send(ControlMessage::Play());
    const bool played = waitFor("state 3");
    // Runs before the assertion on played: a failed ASSERT returns from the test, and the trust
    // setting would then carry over into later tests.
    TrustAlsoAuthorities("");
    ASSERT_TRUE(played);
    EXPECT_EQ(events.count("failed"), 0u);
    player.reset();
    test::WavData w;
    ASSERT_TRUE(test::readWav(wavPath, w));
    EXPECT_NEAR(w.seconds(), 2.0, 0.07);
    EXPECT_GT(test::tonePower(w, 0, 1000), 0.04);
}

TEST_F(Streams, StopAndANewInputLeaveAStalledServerAtOnce)
{
    // Reads the request and never replies, so the player stays in its connecting state until it is
    // stopped or times out.
    test::StreamServer silent({"", "", 0, "", std::string::npos, false});
    makePlayer();
    send(ControlMessage::OpenInput(silent.url()));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 1"));
    send(ControlMessage::Stop());
    ASSERT_TRUE(waitFor("state 0", 400ms)); // well before the read timeout
    // Play reconnects; a new input then replaces the waiting stream.
    send(ControlMessage::Play());
    // The first "state 1" is still in the log, so waitFor would return before the second
    // connection had begun.
    ASSERT_TRUE(test::pumpUntil([&] { return events.count("state 1") == 2; }));
    test::StreamServer good({"HTTP/1.0 200 OK\r\n\r\n", *mp3Bytes});
    // No Stop is sent first: opening the new input must by itself abandon the waiting connection.
    // If the old wait ran on to its read timeout, a failure would be reported and the count below
    // would not be zero.
    send(ControlMessage::OpenInput(good.url()));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 3"));
    EXPECT_EQ(events.count("failed"), 0u);
    // One request for each of the two Play commands that went to this server.
    EXPECT_EQ(silent.requests().size(), 2u);
}

} // namespace
} // namespace velkari

namespace velkari {
namespace {

// The service plays stream after stream on one player: the decoder must start
// afresh for each, tags and all.
TEST_F(Streams, OnePlayerPlaysOneStreamAfterAnother)
{
    // The service's tracks: tagged, at another rate than the suite's tone.
    const std::string wav = dir->file("tagged.wav");
    const std::string tagged = dir->file("tagged.mp3");
    ASSERT_EQ(std::system(("sox -q -n -r 32000 -c 2 -b 16 '" + wav +
                           "' synth 1.0 sine 440 vol 0.5 && lame --quiet -b 96 --tt Title "
                           "--ta Artist --add-id3v2 '" +
                           wav + "' '" + tagged + "'")
                              .c_str()),
              0);
    const std::string bytes = test::readFile(tagged);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                             std::to_string(bytes.size()) + "\r\n\r\n";
    test::StreamServer first({head, bytes, 0, ""});
    test::StreamServer second({head, bytes, 0, ""});
    // Made once, outside the loop, because the point is that the same player and decoder take both
    // streams.
    makePlayer();
    for (test::StreamServer* server : {&first, &second}) {
        // Without this the second round would be satisfied by the "state 3" and "info" events of
        // the first.
        events.events.clear();
        send(ControlMessage::OpenInput(server->url("http")));
        send(ControlMessage::Play());
        ASSERT_TRUE(waitFor("state 3")) << ::testing::PrintToString(events.events);
        EXPECT_EQ(events.count("failed"), 0u) << ::testing::PrintToString(events.events);
        // 96 is the bit rate passed to lame above, so the tags in front of the audio were not
        // taken for a frame header.
        EXPECT_TRUE(events.has("info 96 1"));
    }
}

} // namespace
} // namespace velkari
