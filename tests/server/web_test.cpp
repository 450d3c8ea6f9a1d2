// The web side: targets and ranges parsed without a socket, what a route may
// serve, and the real server on loopback with listeners that read slowly,
// clients that send their headers a byte at a time and oversized headers.

#include "fixtures.h"
#include "library.h"
#include "store.h"
#include "storetargets.h"
#include "support/https/loopbackhttps.h"
#include "webroutes.h"
#include "webserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velkari::server {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A target must start with "/" and hold no NUL once decoded, or there is no result at all. A "+"
// is a space in the query but stays a plus in the path, and a broken escape such as "%zz" is kept
// as written.
TEST(WebTarget, SplitsAndDecodes)
{
    struct Case
    {
        const char* target;
        bool usable;
        std::string path;
        // One value for a name, and the first one wins: "x=1+2&y=%41&x=3" leaves x as "1 2". A
        // name without "=" gets an empty value, and an empty name is kept too.
        std::map<std::string, std::string> params;
    } cases[] = {
        {"/raved.cgi?track=12", true, "/raved.cgi", {{"track", "12"}}},
        {"/a%20b+c?x=1+2&y=%41&x=3", true, "/a b+c", {{"x", "1 2"}, {"y", "A"}}},
        {"/%zz%4?k&&=v", true, "/%zz%4", {{"k", ""}, {"", "v"}}},
        {"/", true, "/", {}},
        {"raved.cgi?track=1", false, "", {}},
        {"", false, "", {}},
        {"/a%00b", false, "", {}},
        {"/a?x=%00", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto t = parseTarget(c.target);
        // Whether there is a result must match before either side is looked into. ASSERT leaves
        // the whole test, so the cases after a mismatch are not run.
        ASSERT_EQ(t.has_value(), c.usable);
        if (!t)
            continue;
        EXPECT_EQ(t->path, c.path);
        EXPECT_EQ(t->params, c.params);
    }
}

// Three outcomes are told apart. A range that can be met gives its span with partial set; one that
// is well formed but selects nothing gives nullopt; a header that can't be used is ignored and
// gives the whole file with partial false. So "bytes=100-" of 100 bytes is nullopt, while the
// backward "bytes=5-2" is the whole file.
TEST(WebRange, TakesOneByteRangeAndIgnoresTheRest)
{
    struct Case
    {
        const char* header;
        uint64_t size;
        // The span is a start and a length, not a start and an end: "bytes=90-" of 100 is {90,
        // 10}. An end past the file is clamped, so "bytes=50-5000" becomes {50, 50}, and
        // "bytes=-500" covers all 100 bytes yet still counts as partial. The twenty-digit start
        // does not fit 64 bits and is treated as unreadable, not as beyond the end.
        std::optional<ByteSpan> expected;
    } cases[] = {
        {"", 100, ByteSpan{0, 100, false}},
        {"bytes=0-9", 100, ByteSpan{0, 10, true}},
        {"bytes=90-", 100, ByteSpan{90, 10, true}},
        {"bytes=-5", 100, ByteSpan{95, 5, true}},
        {"bytes=-500", 100, ByteSpan{0, 100, true}},
        {"bytes=50-5000", 100, ByteSpan{50, 50, true}},
        {" bytes= 1 - 2 ", 100, ByteSpan{1, 2, true}},
        {"bytes=100-", 100, std::nullopt},
        {"bytes=-0", 100, std::nullopt},
        {"bytes=0-", 0, std::nullopt},
        {"bytes=5-2", 100, ByteSpan{0, 100, false}},
        {"bytes=0-1,5-6", 100, ByteSpan{0, 100, false}},
        {"items=0-1", 100, ByteSpan{0, 100, false}},
        {"bytes=x-1", 100, ByteSpan{0, 100, false}},
        {"bytes=99999999999999999999-", 100, ByteSpan{0, 100, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        auto got = parseRange(c.header, c.size);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->first, c.expected->first);
        EXPECT_EQ(got->length, c.expected->length);
        EXPECT_EQ(got->partial, c.expected->partial);
    }
}

// A library built by hand, as a scan could have left it before the folder changed.
TEST(WebRoutesFiles, OnlyMediaInsideTheLibraryIsServedWithItsType)
{
    TempDir dir;
    const fs::path lib = dir.path() / "lib";
    writeFile(lib / "a.mp3", "mpeg audio");
    writeFile(lib / "notes.txt", "text");
    writeFile(lib / "c.jpg", "jpeg");
    writeFile(lib / "b.png", "png");
    writeFile(dir.path() / "outside" / "x.mp3", "secret");
    // What counts is where a link ends, not that it is one: link.mp3 leads out of the library and
    // must give 404, while alias.mp3 below ends at a.mp3 inside it and must be served.
    fs::create_symlink(dir.path() / "outside" / "x.mp3", lib / "link.mp3");
    fs::create_symlink("a.mp3", lib / "alias.mp3");

    auto library = std::make_shared<Library>();
    // The root is stored with its links resolved, whereas the tracks below keep the path as the
    // test built it. The two can differ in spelling when the temporary folder itself lies behind a
    // link.
    library->root = fs::canonical(lib);
    // Puts a track straight into the library, past any scan, so that it can name files a scan
    // would not leave there. The id is also the key, so using one twice would replace the earlier
    // track.
    auto track = [&](int32_t id, const fs::path& file, const fs::path& cover = {}) {
        LibraryTrack t;
        t.id = id;
        t.file = file;
        t.cover = cover;
        library->tracks[id] = t;
    };
    track(1, lib / "a.mp3", lib / "c.jpg");
    track(2, lib / "notes.txt", lib / "notes.txt");
    track(3, dir.path() / "outside" / "x.mp3");
    track(4, lib / "link.mp3");
    track(5, lib / "alias.mp3");
    // No such file was written: this is a track whose file went away after the scan, and the
    // answer must be 404.
    track(6, lib / "gone.mp3");
    library->banners.push_back({1, lib / "b.png", ""});
    SharedLibrary shared;
    shared.set(library);
    std::string error;
    auto store = Store::open((dir.path() / "db").string(), error);
    ASSERT_TRUE(store) << error;
    WebRoutes routes(*store, shared, WebConfig{});

    struct Case
    {
        const char* target;
        int status;
        // The type follows the file, not the address asked for: /banners/1.jpg is backed by b.png
        // and must come as image/png.
        const char* type;
        // Null for a refusal, which must carry no open file.
        const char* body;
    } cases[] = {
        {"/raved.cgi?track=1", 200, "audio/mpeg", "mpeg audio"},
        {"/covers/1.jpg", 200, "image/jpeg", "jpeg"},
        {"/banners/1.jpg", 200, "image/png", "png"},
        {"/raved.cgi?track=5", 200, "audio/mpeg", "mpeg audio"},
        {"/raved.cgi?track=2", 404, "text/html; charset=utf-8", nullptr},
        {"/covers/2.jpg", 404, "text/html; charset=utf-8", nullptr},
        {"/raved.cgi?track=3", 404, "text/html; charset=utf-8", nullptr},
        {"/raved.cgi?track=4", 404, "text/html; charset=utf-8", nullptr},
        {"/raved.cgi?track=6", 404, "text/html; charset=utf-8", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The result is dereferenced unchecked, which holds because each target in the table
        // starts with "/" and parses. A new case with an unusable target would need a check first.
        WebReply r = routes.answer("GET", *parseTarget(c.target), "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.type, c.type);
        if (!c.body) {
            EXPECT_LT(r.file.get(), 0);
            continue;
        }
        ASSERT_GE(r.file.get(), 0);
        // A reply carries an open descriptor and a span, not the bytes. Reading exactly
        // span.length bytes at span.first is what the server would have to send, and pread leaves
        // the file position alone.
        std::string got(r.span.length, '\0');
        ASSERT_EQ(::pread(r.file.get(), got.data(), got.size(), static_cast<off_t>(r.span.first)),
                  static_cast<ssize_t>(got.size()));
        EXPECT_EQ(got, c.body);
    }
    EXPECT_EQ(routes.answer("POST", *parseTarget("/"), "").status, 405);
}

// The artist's page lists an album's tracks in the order of their track numbers.
TEST(WebRoutesPages, AnArtistsTracksComeByAlbumAndTrackNumber)
{
    TempDir dir;
    auto library = std::make_shared<Library>();
    library->artists[1] = "Ann";
    struct Track
    {
        int32_t id;
        const char* title;
        const char* album;
        // 0 stands for no number and sorts after the numbered tracks of its album, not before
        // track 1. In id order Blue would read Third, Unnumbered, First, Second, so a page that
        // merely followed the ids would fail.
        int number;
    } tracks[] = {{1, "Third", "Blue", 3},
                  {2, "Unnumbered", "Blue", 0},
                  {3, "First", "Blue", 1},
                  {4, "Second", "Blue", 2},
                  {5, "Early", "Amber", 9}};
    for (const Track& t : tracks) {
        LibraryTrack lt;
        lt.id = t.id;
        lt.title = t.title;
        lt.album = t.album;
        lt.trackNumber = t.number;
        lt.artist = "Ann";
        lt.artistId = 1;
        library->tracks[t.id] = lt;
    }
    SharedLibrary shared;
    shared.set(library);
    std::string error;
    auto store = Store::open((dir.path() / "db").string(), error);
    ASSERT_TRUE(store) << error;
    WebRoutes routes(*store, shared, WebConfig{});
    const WebReply page = routes.answer("GET", *parseTarget("/start.html?artist=1"), "");
    ASSERT_EQ(page.status, 200);
    // Offsets of the title cells in the page, collected in the order expected: Amber's track
    // before Blue's, then 1, 2, 3 and the one without a number. Rising offsets mean the page shows
    // them in that order.
    std::vector<std::size_t> at;
    for (const char* title : {"Early", "First", "Second", "Third", "Unnumbered"})
        at.push_back(page.body.find(std::string("<td>") + title + "</td>"));
    EXPECT_NE(at.front(), std::string::npos);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << page.body;
}

// The limits are three a minute for one address and five for all together. Address 1 asks ten
// times and gets 3, with 7 refused. Addresses 2 to 5 then ask once each, but only 2 of the five
// are left, so 2 more are refused: 9 in all.
TEST(AnonymousWriteLimit, SoManyAMinuteFromAnAddressAndFromAll)
{
    AnonymousWriteLimit limit({3, 5});
    int admitted = 0;
    for (int i = 0; i < 10; ++i)
        admitted += limit.admit(1, 1000);
    EXPECT_EQ(admitted, 3);
    admitted = 0;
    for (uint32_t address = 2; address < 6; ++address)
        admitted += limit.admit(address, 2000);
    EXPECT_EQ(admitted, 2) << "five in the minute from all";
    EXPECT_EQ(limit.refused(), 9u);
    // 60000 after the first call at 1000, so the times are in milliseconds and both counts start
    // again.
    EXPECT_TRUE(limit.admit(1, 61000)) << "a new minute";
}

// The write limit must not cost a visitor the page. Two addresses ask 50 times each, and all 100
// requests get a 200, but with the default WebConfig only 20 visits become rows.
TEST(WebRoutesPages, AShopVisitFloodIsShownItsPagesButNotStored)
{
    TempDir dir;
    auto library = std::make_shared<Library>();
    LibraryTrack t;
    t.id = 7;
    t.title = "Seven";
    t.artist = "Ann";
    t.artistId = 1;
    library->tracks[t.id] = t;
    library->artists[1] = "Ann";
    SharedLibrary shared;
    shared.set(library);
    std::string error;
    auto store = Store::open((dir.path() / "db").string(), error);
    ASSERT_TRUE(store) << error;
    WebRoutes routes(*store, shared, WebConfig{});
    for (uint32_t address : {1u, 2u})
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(routes.answer("GET", *parseTarget("/start.html?store=1&track=7"), "", address)
                          .status,
                      200);
    // Counted in the database file itself, since the replies look the same whether or not a visit
    // was stored.
    EXPECT_EQ(rowsOf(dir.path() / "db", "shop_visits"), 20);
}

// ---- On loopback ----

// `from` is the client's own loopback address (127.0.0.1 when 0).
int connectTo(int port, int receiveBuffer = 0, uint32_t from = 0)
{
    // Returns a connected socket that the caller must close, or -1 with nothing left open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from != 0) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(from);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
            ::close(fd);
            return -1;
        }
    }
    // Has to come before connect: the window TCP offers is settled during the handshake. A small
    // buffer makes the server run into a full window early.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval wait{10, 0}; // a hang fails the test instead of stopping it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection the server
// has closed into a plain false; without it SIGPIPE would end the whole test process.
bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until at least `atLeast` bytes have come or the peer ends; all of them.
std::string readUntil(int fd, std::string& got, std::size_t atLeast)
{
    // Bytes are appended, and those already in `got` count towards atLeast. So got.size() + 1
    // means "something more", and SIZE_MAX means "until the end". One recv can bring more than was
    // asked for, up to a full buffer. The receive time-out set in connectTo ends the loop as well,
    // with whatever has come by then.
    char buffer[65536];
    while (got.size() < atLeast) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// "HTTP/1.1 200" is 12 characters and the number starts at offset 9. 0 means no status line came,
// which is also how an empty answer shows.
int statusOf(const std::string& response)
{
    if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12)
        return 0;
    return std::atoi(response.c_str() + 9);
}

// Empty as well when the header block never ended, so a cut answer compares unequal to any real
// body.
std::string bodyOf(const std::string& response)
{
    const std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// WebConfig takes the text of the certificate and key, not their paths. A file that can't be
// opened reads as an empty string.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own folder, store, library and server on a thread of its own. Nothing runs
// until the test calls start() or startOverHttps(), because the configuration differs between
// tests; port, trackId and stream mean nothing before that. Members are destroyed in reverse
// order, so the server goes before the store and library it was built on, and those before the
// folder.
class WebLoopback : public ::testing::Test
{
protected:
    // target: the store's, a SQLite file in the test's folder when empty.
    void start(WebConfig config = {}, const std::string& target = {})
    {
        // A failed ASSERT in here returns from start() only, not from the test. A caller that must
        // not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
        std::string error;
        store = Store::open(target.empty() ? (dir.path() / "db").string() : target, error);
        ASSERT_TRUE(store) << error;
        const fs::path lib = dir.path() / "lib";
        // Large enough that a reader who stops fills every socket buffer.
        stream.resize(4 << 20);
        // The first term repeats every 256 bytes; the second shifts it by one every 4093, so that
        // a block sent from the wrong place shows. Byte 0 is 0, while byte 4096 is (28672 + 1) &
        // 255 = 1.
        for (std::size_t i = 0; i < stream.size(); ++i)
            stream[i] = static_cast<char>((i * 7 + i / 4093) & 255);
        writeFile(lib / "Jazz" / "long.mp3", stream);
        // The library comes from a real scan with the same store, so the track's id is whatever
        // the scan gave it and is read back from the result.
        LibraryScanner scanner(lib, *store);
        std::vector<std::string> warnings;
        auto scanned = scanner.scan(warnings);
        ASSERT_EQ(scanned->tracks.size(), 1u);
        trackId = scanned->tracks.begin()->first;
        shared.set(scanned);
        web = std::make_unique<WebServer>(*store, shared, config, nullptr);
        // Port 0 lets the system pick a free one, so runs side by side don't collide. Binding
        // happens before the thread starts, so the port is known by the time start() returns.
        port = web->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { web->run(); });
    }
    // HTTPS with a certificate for 127.0.0.1 of a private authority, whose
    // certificate is then certs / "ca.pem".
    void startOverHttps()
    {
        certs = dir.path() / "certs";
        fs::create_directories(certs);
        ASSERT_TRUE(velkari::test::makeTestCertificates(certs));
        WebConfig config;
        config.tlsCert = readAll(certs / "web.pem");
        config.tlsKey = readAll(certs / "web.key");
        start(config);
    }
    void TearDown() override
    {
        // A test that was skipped before start() has no server. Otherwise stop() must come before
        // join(), which waits for run() to return; and the thread must be joined before it is
        // destroyed, or the program terminates.
        if (web) {
            web->stop();
            thread.join();
        }
    }
    // "Connection: close" lets a reader take the end of the connection as the end of the stream.
    // `extra` is whole header lines, each with its own line end.
    std::string streamRequest(const std::string& extra = {}) const
    {
        return "GET /raved.cgi?track=" + std::to_string(trackId) +
               " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n" + extra + "\r\n";
    }

    TempDir dir;
    std::unique_ptr<Store> store;
    SharedLibrary shared;
    std::string stream;
    int32_t trackId = 0;
    std::unique_ptr<WebServer> web;
    int port = 0;
    fs::path certs; // startOverHttps()'s authority and certificate
    std::thread thread;
};

TEST_F(WebLoopback, ListenersThatStopReadingStillGetTheWholeStream)
{
    // All from one address, read one after another as fast as loopback goes.
    WebConfig config;
    config.addressBytesPerSecond = 0;
    start(config);
    // More listeners than a pool of threads would have, each taking a little
    // and then nothing while the others start and a page is asked for.
    constexpr int kListeners = 24;
    // `got` lives across both passes: the first few bytes of each stream land in it now and the
    // rest is added when that listener is drained, so the body can be compared in one piece.
    std::vector<int> fds;
    std::vector<std::string> got(kListeners);
    for (int i = 0; i < kListeners; ++i) {
        fds.push_back(connectTo(port, 8192));
        ASSERT_GE(fds.back(), 0);
        ASSERT_TRUE(sendAll(fds.back(), streamRequest()));
    }
    for (int i = 0; i < kListeners; ++i) {
        readUntil(fds[i], got[i], 1024);
        ASSERT_EQ(statusOf(got[i]), 200) << "listener " << i;
    }
    // Asked for while all 24 streams stand still; an answer within ten seconds shows that none of
    // them holds up the server.
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Drained one after another, so the last listener has been silent while 23 others took their 4
    // MiB, and its connection must have lasted until then.
    for (int i = 0; i < kListeners; ++i) {
        readUntil(fds[i], got[i], SIZE_MAX);
        ::close(fds[i]);
        EXPECT_EQ(bodyOf(got[i]).size(), stream.size()) << "listener " << i;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of 4 MiB on a
        // mismatch.
        EXPECT_TRUE(bodyOf(got[i]) == stream) << "listener " << i;
    }
}

// The server's ends of the connections (the server runs in this process) whose
// client `peer` picks.
std::vector<int> serverSides(int serverPort, const std::function<bool(const sockaddr_in&)>& peer)
{
    // Goes through this process's open descriptors. Files fail getsockname, a listening socket has
    // no peer and fails getpeername, and the clients' own ends have another local port. The
    // descriptors found still belong to the server: callers may look at them but must not close
    // them.
    std::vector<int> found;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(e.path().filename().c_str());
        sockaddr_in local{}, remote{};
        socklen_t a = sizeof local, b = sizeof remote;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &a) == 0 &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &b) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == serverPort && peer(remote))
            found.push_back(fd);
    }
    return found;
}

// The server's end of the connection to a client on local port `peer`, or -1.
int serverSideOf(int serverPort, int peer)
{
    const std::vector<int> sides =
        serverSides(serverPort, [&](const sockaddr_in& r) { return ntohs(r.sin_port) == peer; });
    return sides.empty() ? -1 : sides.front();
}

TEST_F(WebLoopback, AListenerThatStopsReadingHasLittleParkedInTheKernel)
{
    // Megabytes queued for one listener take minutes to drain at its bit rate,
    // during which the socket takes nothing more and the connection looks stalled.
    start();
    const int fd = connectTo(port, 8192);
    ASSERT_TRUE(sendAll(fd, streamRequest()));
    std::string got;
    readUntil(fd, got, 1024);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    // The client's local port is the peer port seen from the server, which picks out this one
    // connection.
    const int server = serverSideOf(port, ntohs(local.sin_port));
    ASSERT_GE(server, 0);
    // `previous` starts at -1 so that the loop is entered. It ends when two readings 20 ms apart
    // agree, or after 100 turns, about two seconds.
    int queued = 0, previous = -1;
    for (int i = 0; i < 100 && queued != previous; ++i) { // until the server stops pushing
        previous = queued;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // For a TCP socket SIOCOUTQ gives the bytes in the send queue that the peer has not
        // acknowledged, which is what would still have to drain.
        ASSERT_EQ(::ioctl(server, SIOCOUTQ, &queued), 0);
    }
    EXPECT_LE(queued, 512 * 1024);
    ::close(fd);
}

TEST_F(WebLoopback, RangeRequestsGetTheirPart)
{
    start();
    const std::string size = std::to_string(stream.size());
    struct Case
    {
        std::string range;
        int status;
        std::string contentRange;
        // Where the expected body lies in `stream`. Content-Range names the last byte, not the one
        // after it: of 4194304 bytes, "bytes=1000000-" is "1000000-4194303" and 3194304 bytes
        // long.
        std::size_t first, length;
    } cases[] = {
        {"", 200, "", 0, stream.size()},
        {"bytes=0-9", 206, "bytes 0-9/" + size, 0, 10},
        {"bytes=-5", 206,
         "bytes " + std::to_string(stream.size() - 5) + "-" + std::to_string(stream.size() - 1) +
             "/" + size,
         stream.size() - 5, 5},
        {"bytes=1000000-", 206, "bytes 1000000-" + std::to_string(stream.size() - 1) + "/" + size,
         1000000, stream.size() - 1000000},
        {"bytes=" + size + "-", 416, "bytes */" + size, 0, 0},
    };
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        httplib::Headers headers;
        // An empty range stands for a request without the header, not for one with an empty value.
        if (!c.range.empty())
            headers.emplace("Range", c.range);
        auto res = client.Get(("/raved.cgi?track=" + std::to_string(trackId)).c_str(), headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
        if (c.status != 416) {
            EXPECT_EQ(res->get_header_value("Content-Type"), "audio/mpeg");
            EXPECT_TRUE(res->body == stream.substr(c.first, c.length));
        }
    }
}

TEST_F(WebLoopback, SlowHeadersAndIdleConnectionsAreCutWhileOthersAreServed)
{
    WebConfig config;
    config.headerSeconds = 2;
    start(config);
    constexpr int kTricklers = 30;
    std::vector<int> slow;
    for (int i = 0; i < kTricklers; ++i) {
        slow.push_back(connectTo(port));
        ASSERT_GE(slow.back(), 0);
        // Stops in the middle of a header value. Each "x" sent later only lengthens that value, so
        // the header block never ends and the connection is never quiet either.
        ASSERT_TRUE(sendAll(slow.back(), "GET / HTTP/1.1\r\nX-Slow: "));
    }
    // A kept connection that asked once and then says nothing.
    const int idle = connectTo(port);
    ASSERT_TRUE(sendAll(idle, "GET /download/ HTTP/1.1\r\nHost: t\r\n\r\n"));
    std::string first;
    // A kept connection does not end after its answer, so the page's closing tag marks the end
    // instead.
    while (first.find("</html>\n") == std::string::npos &&
           readUntil(idle, first, first.size() + 1).size())
        ;
    EXPECT_EQ(statusOf(first), 200);

    // One header byte every 100 ms from each, until the server ends them (after 2 s).
    std::vector<bool> cut(kTricklers, false);
    // Read by the test while the trickling thread runs, hence atomic. `cut` is written by that
    // thread and looked at here only after the join.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (std::chrono::steady_clock::now() < until &&
               std::count(cut.begin(), cut.end(), false) > 0) {
            for (int i = 0; i < kTricklers; ++i) {
                char c;
                // The end shows either as a failed send or as a recv of 0. With MSG_DONTWAIT an
                // open connection that has nothing to read gives -1 at once, so one trickler can't
                // delay the others.
                if (!cut[i] &&
                    (!sendAll(slow[i], "x") || ::recv(slow[i], &c, 1, MSG_DONTWAIT) == 0))
                    cut[i] = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        done = true;
    });
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(3, 0);
    auto res = client.Get("/");
    // Taken straight after the answer and before the join: it is true only if the page came while
    // the trickling was still going on.
    const bool servedWhileTrickling = !done;
    trickle.join();
    ASSERT_TRUE(res) << "a normal request waited behind the slow ones";
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(servedWhileTrickling);
    EXPECT_EQ(std::count(cut.begin(), cut.end(), true), kTricklers);
    // Kept apart from `first`, so that any byte sent after the first page would show.
    std::string rest;
    readUntil(idle, rest, SIZE_MAX);
    EXPECT_EQ(rest, "") << "the idle connection ends without another answer";
    for (int fd : slow)
        ::close(fd);
    ::close(idle);
}

// An artist's reviews are read off the web side's event loop: while that read
// waits on the database, pages and streams still go out, and the reviews come
// once it has its answer.
TEST_F(WebLoopback, AReviewsPageWaitingOnTheDatabaseHoldsNoOneElseUp)
{
    if (!postgresCluster())
        GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/test-services)";
    // Goes away at the end of the test body, before TearDown() stops the server, so the store may
    // still have connections to it. The forced drop in its destructor ends those.
    PostgresDatabase database;
    ASSERT_NO_FATAL_FAILURE(start({}, database.url()));
    const int32_t artist = shared.get()->tracks.begin()->second.artistId;
    NewUser u;
    u.name = "critic";
    u.passwordHash = "x";
    auto user = store->createUser(u);
    ASSERT_TRUE(user);
    ASSERT_TRUE(store->addReview(*user, trackId, artist, 8, "Worth the night", "Long and fine."));

    // Another session holds the reviews table, so the page's read waits on it.
    PGconn* holder = PQconnectdb(database.url().c_str());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
    // LOCK TABLE is only allowed inside a transaction and lasts until that ends. ACCESS EXCLUSIVE
    // conflicts even with the lock a plain SELECT takes, so reading the reviews has to wait.
    PQclear(PQexec(holder, "BEGIN"));
    PQclear(PQexec(holder, "LOCK TABLE reviews IN ACCESS EXCLUSIVE MODE"));
    const int reviews = connectTo(port);
    ASSERT_TRUE(sendAll(reviews, "GET /start.html?reviews=" + std::to_string(artist) +
                                     " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
    // The page and stream below prove something only once the read is really stuck. A lock request
    // that is not granted shows it, looked for on the holder's own connection for up to about five
    // seconds.
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i) {
        PGresult* r = PQexec(holder, "SELECT COUNT(*) FROM pg_locks WHERE NOT granted");
        waiting = PQntuples(r) == 1 && std::string(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waiting) << "the reviews were never asked for";

    // Short of the store's own statement time-out, which would free a blocked loop.
    const timeval soon{3, 0};
    // The three seconds replace the ten set by connectTo. If the loop were blocked, the read would
    // run out with nothing and the status would be 0.
    const int page = connectTo(port);
    ::setsockopt(page, SOL_SOCKET, SO_RCVTIMEO, &soon, sizeof soon);
    ASSERT_TRUE(sendAll(page, "GET /download/ HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
    std::string pageGot;
    readUntil(page, pageGot, SIZE_MAX);
    ::close(page);
    EXPECT_EQ(statusOf(pageGot), 200) << "a page waited behind the reviews' read";
    const int listener = connectTo(port);
    ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &soon, sizeof soon);
    ASSERT_TRUE(sendAll(listener, streamRequest()));
    std::string streamGot;
    // 64 KiB is more than the headers, so the stream itself has to be flowing.
    readUntil(listener, streamGot, 65536);
    ::close(listener);
    EXPECT_EQ(statusOf(streamGot), 200) << "a stream waited behind the reviews' read";
    EXPECT_GE(streamGot.size(), 65536u);

    // Ends the transaction and with it the lock. It must come before the reviews are read, since
    // their answer can't arrive until then.
    PQclear(PQexec(holder, "COMMIT"));
    PQfinish(holder);
    std::string got;
    readUntil(reviews, got, SIZE_MAX);
    ::close(reviews);
    EXPECT_EQ(statusOf(got), 200);
    EXPECT_NE(bodyOf(got).find("Worth the night"), std::string::npos) << got;
}

TEST_F(WebLoopback, AKeptConnectionAnswersRequestAfterRequest)
{
    start();
    const int fd = connectTo(port);
    // Both requests go out in one send, so the second can already be waiting while the first is
    // answered, and it must be kept for afterwards.
    ASSERT_TRUE(sendAll(fd, "GET /download/ HTTP/1.1\r\nHost: t\r\n\r\n"
                            "GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
    std::string got;
    // Counts the pages that have come in full; the connection stays open, so there is no end of
    // input to wait for.
    const auto pages = [&] {
        std::size_t n = 0;
        for (std::size_t at = got.find("</html>"); at != std::string::npos;
             at = got.find("</html>", at + 1))
            ++n;
        return n;
    };
    while (pages() < 2 && !readUntil(fd, got, got.size() + 1).empty())
        ;
    ::close(fd);
    EXPECT_EQ(statusOf(got), 200);
    // The search starts past the first answer's "HTTP/1.1 200", 12 characters long, so only a
    // second status line can match.
    EXPECT_NE(got.find("HTTP/1.1 200", 12), std::string::npos) << "no second answer";
    EXPECT_EQ(got.find("Connection: close"), std::string::npos);
}

// The server's end of every connection from the client address `from`.
std::vector<int> serverSidesFrom(int serverPort, uint32_t from)
{
    return serverSides(serverPort,
                       [&](const sockaddr_in& r) { return ntohl(r.sin_addr.s_addr) == from; });
}

// The kernel's cap on how fast this socket sends, in bytes per second. 0 is returned if it can't
// be read, which matches none of the rates expected below.
unsigned pacingOf(int fd)
{
    unsigned rate = 0;
    socklen_t len = sizeof rate;
    ::getsockopt(fd, SOL_SOCKET, SO_MAX_PACING_RATE, &rate, &len);
    return rate;
}

// The rate belongs to the address and is split evenly among its streams: 400000 over four is
// 100000 each, and over the three that remain it is 133333, rounded down.
TEST_F(WebLoopback, OneAddressHoldsItsShareAndNoMore)
{
    WebConfig config;
    config.maxConnectionsPerAddress = 4;
    config.addressBytesPerSecond = 400000;
    start(config);
    constexpr uint32_t kHog = 0x7f000002; // 127.0.0.2
    std::vector<int> hogs;
    // Reading each answer's start before opening the next makes sure that all four streams are
    // admitted and under way when the fifth connection comes.
    for (int i = 0; i < 4; ++i) {
        hogs.push_back(connectTo(port, 8192, kHog));
        ASSERT_GE(hogs.back(), 0);
        ASSERT_TRUE(sendAll(hogs.back(), streamRequest()));
        std::string head;
        readUntil(hogs.back(), head, 1024);
        ASSERT_EQ(statusOf(head), 200) << "stream " << i;
    }
    // One more from the same address is turned away at once.
    const int extra = connectTo(port, 0, kHog);
    ASSERT_GE(extra, 0);
    // The result is left unchecked, as the server may have closed the connection already. Being
    // turned away means no answer at all, not an error page.
    sendAll(extra, "GET / HTTP/1.1\r\nHost: t\r\n\r\n");
    std::string refused;
    readUntil(extra, refused, 12);
    EXPECT_EQ(refused, "");
    ::close(extra);

    // Another address is served, and each of the first one's streams gets a
    // quarter of its share.
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::vector<int> sides = serverSidesFrom(port, kHog);
    ASSERT_EQ(sides.size(), 4u);
    for (int fd : sides)
        EXPECT_EQ(pacingOf(fd), 100000u);
    ::close(hogs.back());
    hogs.pop_back();
    // The server's loop sees the close in its own time.
    const auto dividedAnew = [&] {
        // The count is checked first: until the server has closed its own end, the fourth socket
        // is still found here.
        const std::vector<int> left = serverSidesFrom(port, kHog);
        return left.size() == 3 && std::all_of(left.begin(), left.end(),
                                               [](int fd) { return pacingOf(fd) == 133333u; });
    };
    for (int i = 0; i < 100 && !dividedAnew(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(dividedAnew()) << "the share is divided anew when one goes";
    for (int fd : hogs)
        ::close(fd);
}

TEST_F(WebLoopback, WithACertificateTheWebSideSpeaksHttpsOnly)
{
    ASSERT_NO_FATAL_FAILURE(startOverHttps());

    httplib::SSLClient client("127.0.0.1", port);
    // The private authority is the only one that vouches for this certificate. With verification
    // on, a page also proves that the server presented the configured one.
    client.set_ca_cert_path((certs / "ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(10, 0);
    auto page = client.Get("/download/");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    EXPECT_EQ(page->status, 200);
    httplib::Headers range{{"Range", "bytes=0-9"}};
    auto part = client.Get(("/raved.cgi?track=" + std::to_string(trackId)).c_str(), range);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_TRUE(part->body == stream.substr(0, 10));

    // Plain HTTP to it gets no page.
    const int fd = connectTo(port);
    sendAll(fd, "GET /download/ HTTP/1.1\r\nHost: t\r\n\r\n");
    std::string plain;
    readUntil(fd, plain, 12);
    ::close(fd);
    // Either no readable answer, which counts as 0, or an error status will do; only a served page
    // fails.
    EXPECT_NE(statusOf(plain), 200);
}

TEST_F(WebLoopback, OversizedHeadersAreRefusedAndTheServerGoesOn)
{
    start();
    std::string manyLines;
    for (int i = 0; i < 200; ++i)
        manyLines += "X-Line-" + std::to_string(i) + ": b\r\n";
    struct Case
    {
        const char* name;
        std::string headers;
    } cases[] = {
        {"200 header lines", manyLines},
        {"one header of 100 KB", "X-Big: " + std::string(100000, 'a') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectTo(port);
        sendAll(fd, "GET / HTTP/1.1\r\nHost: t\r\n" + c.headers + "\r\n"); // may be cut short
        std::string response;
        readUntil(fd, response, 12);
        ::close(fd);
        const int status = statusOf(response);
        // An empty answer is accepted too: when a server closes with input still unread, the
        // kernel may send a reset that discards the refusal on its way. Anything that came but has
        // no status line fails.
        EXPECT_TRUE(status == 431 || status == 413 || (status == 0 && response.empty()))
            << response.substr(0, 80);
    }
    // A new connection, to show that refusing the others did not stop the server.
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// How many status lines an answer holds: one reply is one of them.
std::size_t statusLines(const std::string& response)
{
    // Looks through the whole text, bodies included, so the pages asked for must not contain
    // "HTTP/1." themselves.
    std::size_t n = 0;
    for (std::size_t at = response.find("HTTP/1."); at != std::string::npos;
         at = response.find("HTTP/1.", at + 1))
        ++n;
    return n;
}

// Sends `request` on a new connection and reads until the server ends it.
using Exchange = std::function<std::string(const std::string& request)>;

// Every bad Content-Length gets one well-formed refusal, and nothing after it:
// not even the request that follows on the same connection.
void expectBadLengthsRefusedOnce(const Exchange& exchange)
{
    struct Case
    {
        const char* name;
        const char* length;
        // A value that is no single whole number is malformed, 400; one that is a number but too
        // large to hold is a body too big, 413.
        int status;
    } cases[] = {
        {"not a number", "12x", 400},
        {"negative", "-1", 400},
        {"two values", "5, 6", 400},
        {"beyond 64 bits", "99999999999999999999999", 413},
    };
    // Also as the second request of a kept connection, after a page.
    const std::string page = "GET /download/ HTTP/1.1\r\nHost: t\r\n\r\n";
    for (const Case& c : cases)
        for (const char* method : {"GET", "POST"})
            for (const bool kept : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " " + method + (kept ? " after a page" : ""));
                // A good request follows the bad one in the same bytes. A server that read on
                // after refusing would answer it, and the count of status lines would be one too
                // many.
                std::string response =
                    exchange((kept ? page : "") + method +
                             " / HTTP/1.1\r\nHost: t\r\nContent-Length: " + c.length +
                             "\r\n\r\nGET / HTTP/1.1\r\nHost: t\r\n\r\n");
                ASSERT_EQ(statusLines(response), kept ? 2u : 1u) << response;
                // Drops the page's answer; searching from 1 skips its own status line and finds
                // the refusal's.
                if (kept)
                    response = response.substr(response.find("HTTP/1.", 1));
                EXPECT_EQ(statusOf(response), c.status) << response;
                const std::size_t end = response.find("\r\n\r\n");
                ASSERT_NE(end, std::string::npos) << response;
                const std::string head = response.substr(0, end);
                EXPECT_NE(head.find("Connection: close"), std::string::npos) << response;
                const std::size_t at = head.find("Content-Length: ");
                ASSERT_NE(at, std::string::npos) << response;
                // "Content-Length: " is 16 characters, and the body starts 4 after `end`, past the
                // blank line. Equal sizes mean that the refusal is whole and that nothing follows
                // it.
                EXPECT_EQ(std::stoul(head.substr(at + 16)), response.size() - end - 4) << response;
            }
}

TEST_F(WebLoopback, ABadContentLengthIsAnsweredOnceAndTheConnectionEnds)
{
    start();
    expectBadLengthsRefusedOnce([&](const std::string& request) {
        const int fd = connectTo(port);
        std::string response;
        // Reads to the end of the connection, as stray bytes after the refusal must be seen too.
        // If connecting or sending fails, the response stays empty and the count of status lines
        // fails.
        if (fd >= 0 && sendAll(fd, request))
            readUntil(fd, response, SIZE_MAX);
        ::close(fd);
        return response;
    });
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(WebLoopback, ABadContentLengthOverHttpsIsAnsweredOnceToo)
{
    ASSERT_NO_FATAL_FAILURE(startOverHttps());
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tls(SSL_CTX_new(TLS_client_method()),
                                                          &SSL_CTX_free);
    ASSERT_EQ(SSL_CTX_load_verify_locations(tls.get(), (certs / "ca.pem").c_str(), nullptr), 1);
    // Without this an OpenSSL client finishes the handshake whatever certificate it is shown.
    SSL_CTX_set_verify(tls.get(), SSL_VERIFY_PEER, nullptr);
    expectBadLengthsRefusedOnce([&](const std::string& request) {
        std::string response;
        const int fd = connectTo(port);
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(tls.get()), &SSL_free);
        SSL_set_fd(ssl.get(), fd);
        if (SSL_connect(ssl.get()) == 1 &&
            SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) > 0) {
            char buffer[4096];
            // SSL_read gives 0 or less once the server ends the session, so this takes in all that
            // was sent, like readUntil with SIZE_MAX.
            for (int n; (n = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0;)
                response.append(buffer, static_cast<std::size_t>(n));
        }
        // SSL_set_fd leaves the socket with the caller, so it is closed separately, after the
        // session that uses it is freed.
        ssl.reset();
        ::close(fd);
        return response;
    });
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path((certs / "ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    auto res = client.Get("/");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
}

} // namespace
} // namespace velkari::server
