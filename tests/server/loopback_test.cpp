// The normal conversation against the real server on loopback, spoken by a
// scripted player made of the player's own request and message classes.

#include "fixtures.h"
#include "protocol/accountmessages.h"
#include "protocol/bannermessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/requests.h"
#include "protocol/stationmessages.h"
#include "protocol/trackmessages.h"
#include "scriptedplayer.h"
#include "server.h"
#include "store.h"
#include "support/https/loopbackhttps.h"
#include "support/jpegwriter.h"
#include "support/process.h"
#include "support/tagfixtures.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace velkari::server {
namespace {

using namespace test;
using velkari::test::Id3v2Form;
using velkari::test::writeId3v2Tag;
using velkari::test::writeJpeg;

// Each test gets its own folder, store, server and player. The members are destroyed in reverse
// order, so the server goes before the log, its mutex and the folder it works in. A member the
// server uses has to be declared above it.
class Loopback : public ::testing::Test
{
protected:
    // Runs after the constructor of the fixture or of a class derived from it, so options such as
    // rescanSeconds must be set there at the latest. The order inside is fixed: the library is on
    // disk before the server reads it, and the player and the HTTP client need ports that are
    // known once the server has started.
    void SetUp() override
    {
        const auto lib = dir.path() / "lib";
        // The name differs from the folder's on purpose: "Late Jazz" in an answer shows that
        // station.ini was read.
        writeFile(lib / "Jazz" / "station.ini", "code = axis\nname = Late Jazz\n");
        // The angle brackets and the ampersand make the page tests meaningful, since they must
        // come out escaped in HTML. The bytes are kept so that the stream can be compared with the
        // file.
        trackBytes = taggedTrack("Night <Walk>", "Ann & Co", "Blue");
        writeFile(lib / "Jazz" / "01.mp3", trackBytes);
        writeFile(lib / "Jazz" / "02.mp3", taggedTrack("Second", "Bo", "Red"));
        // Not a real picture: the conversation test expects these very bytes back, so a picture
        // file has to be served as it stands. The banner below is checked the same way.
        writeFile(lib / "Jazz" / "cover.jpg", "cover bytes");
        writeFile(lib / "_banners" / "b.jpg", "banner bytes");

        Options o;
        o.library = lib.string();
        o.database = (dir.path() / "store.db").string();
        o.address = "127.0.0.1";
        o.httpAddress = "127.0.0.1";
        o.publicHost = "127.0.0.1";
        // Port 0 lets the system pick a free port, here and for HTTP, so runs side by side do not
        // collide. The chosen ones are read back through udpPort() and httpPort().
        o.port = 0;
        o.httpPort = 0;
        o.hashCost = HashCost::Minimum;
        o.rescanSeconds = rescanSeconds;
        // The server logs from its own threads while a test reads the log, hence the lock around
        // each line.
        server = std::make_unique<VelkariServer>(o, [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server->start(error)) << error;
        ASSERT_TRUE(player.connect(static_cast<uint16_t>(server->udpPort())));
        http = std::make_unique<httplib::Client>("127.0.0.1", server->httpPort());
    }

    // GETs an absolute address of this server; the body, or empty on failure.
    std::string get(const std::string& url)
    {
        const std::string prefix = "http://127.0.0.1:" + std::to_string(server->httpPort());
        EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
        auto res = http->Get(url.substr(prefix.size()));
        // No answer at all and a status other than 200 both give an empty string. A test that
        // expects a page must therefore look for its content or for a non-empty body.
        if (!res || res->status != 200)
            return {};
        return res->body;
    }

    CLoginMsg login(const std::string& name, const std::string& password)
    {
        CLoginMsg::Values v;
        // Counts up with each login of a test: the first carries 1, the one after a restart 2.
        v.connectionNumber = ++connection;
        v.userName = name;
        v.password = password;
        v.stationCode = "axis";
        return CLoginMsg(v);
    }

    int rescanSeconds = 0; // none but those a test asks for
    TempDir dir;
    std::string trackBytes;
    std::mutex logMutex;
    std::vector<std::string> log; // outlives the server, which logs while it stops
    std::unique_ptr<VelkariServer> server;
    ScriptedPlayer player;
    // A pointer, because the client is built with a port that exists only after the server's
    // start.
    std::unique_ptr<httplib::Client> http;
    int32_t connection = 0;
};

// Follows one listener from the first start to the second: a login without an account,
// registering, choosing and hearing a track, the web pages, a review, goodbye, and a login with
// the new account. Later steps use ids and addresses taken from earlier answers, so the order
// cannot be changed freely.
TEST_F(Loopback, TheNormalConversation)
{
    // An empty name is welcomed too, which gives a new player the session it registers in.
    player.send(login("", ""));
    auto welcome = player.next();
    ASSERT_TRUE(welcome && welcome->as<CWelcomeMsg>());

    CRegisterMsg::Values reg;
    reg.userName = "zoe";
    reg.password = "pw";
    reg.email = "zoe@example.org";
    reg.connectionSpeed = "DSL";
    reg.zipCode = "12345";
    reg.gender = "female";
    // The three requests go out without waiting between them. Together they bring four answers:
    // 14, 12 and 7 for the account and 19 for the banner.
    player.send(CRegisterMsg(reg));
    player.send(CBannerRequestMsg());
    player.send(CSpeedClassMsg(0));

    // The banner may come before or after the account's answers: the account is
    // made off the datagram loop. The account's own come in order.
    std::map<int, ScriptedPlayer::Message> got;
    std::vector<int> accountOrder;
    // Counts different types, not messages: a repeated type would overwrite its entry and leave
    // the size as it was. The repeat would still show in accountOrder and fail the comparison
    // below.
    while (got.size() < 4) {
        auto m = player.next();
        ASSERT_TRUE(m) << "after " << got.size() << " messages";
        if (m->type != 19)
            accountOrder.push_back(m->type);
        got[m->type] = std::move(*m);
    }
    EXPECT_EQ(accountOrder, (std::vector<int>{14, 12, 7}));
    ASSERT_TRUE(got[14].as<CAccountAcceptedMsg>());
    EXPECT_NE(got[14].as<CAccountAcceptedMsg>()->newAccount, 0);
    ASSERT_TRUE(got[12].as<CStationListMsg>());
    ASSERT_EQ(got[12].as<CStationListMsg>()->entries.size(), 1u);
    ASSERT_TRUE(got[19].as<CBannerMsg>());
    EXPECT_EQ(get(got[19].as<CBannerMsg>()->imageUrl), "banner bytes");
    ASSERT_TRUE(got[7].as<CStationInfoMsg>());
    auto* info = &got[7];
    const CStationInfoMsg& station = *info->as<CStationInfoMsg>();
    EXPECT_EQ(station.code, "axis");
    EXPECT_EQ(station.name, "Late Jazz");
    ASSERT_EQ(station.trackCount, 2);
    // The id stands low byte first in the entry's first two bytes: 44 and 1 give 44 + 256 = 300.
    // The title checked further down relies on the first entry being 01.mp3.
    const int trackId = station.trackTable[0] | station.trackTable[1] << 8;
    // The rating is in the low four bits of the third byte, so the mask drops the upper four.
    EXPECT_EQ(station.trackTable[2] & 15, 5); // the producer's default rating

    player.send(CReadyMsg());
    auto event = player.next();
    ASSERT_TRUE(event && event->as<CScheduleEventMsg>());
    EXPECT_EQ(event->as<CScheduleEventMsg>()->kind, 0);

    // One choice brings three messages in a fixed order: the stream's address, the track's
    // details, the headlines. They are read in that order, so a swap on the server fails the type
    // checks.
    player.send(CTrackChosenMsg(trackId));
    auto stream = player.next();
    auto details = player.next();
    auto headlines = player.next();
    ASSERT_TRUE(stream && stream->as<CPlayStreamMsg>());
    ASSERT_TRUE(details && details->as<CTrackInfoMsg>());
    ASSERT_TRUE(headlines && headlines->as<CTrackHeadlinesMsg>());
    const std::string url = stream->as<CPlayStreamMsg>()->streamUrl;
    EXPECT_NE(url.find("raved.cgi?"), std::string::npos);
    // The whole file has to arrive, byte for byte, tag included.
    EXPECT_EQ(get(url), trackBytes);
    const CTrackInfoMsg& track = *details->as<CTrackInfoMsg>();
    EXPECT_EQ(track.title, "Night <Walk>");
    EXPECT_EQ(track.artist, "Ann & Co");
    // The cover's address comes without a scheme, unlike the stream's, so it is added before the
    // request.
    EXPECT_EQ(get("http://" + track.coverPath), "cover bytes");
    EXPECT_EQ(headlines->as<CTrackHeadlinesMsg>()->trackId, trackId);

    // The pages show what the store holds, escaped.
    player.send(CReviewMsg(trackId, 4, "Great <b>band</b>", "Loved it"));
    player.send(CArtistInfoMsg(track.artistId));
    ASSERT_TRUE(player.waitFor(8)); // the thanks for the review
    const std::string artistPage = get(track.artistPageUrl);
    EXPECT_NE(artistPage.find("Ann &amp; Co"), std::string::npos);
    EXPECT_NE(artistPage.find("Night &lt;Walk&gt;"), std::string::npos);
    const std::string base = "http://127.0.0.1:" + std::to_string(server->httpPort()) + "/";
    // The thanks goes out as the review is queued for the store's worker: the
    // page shows it once that has written it.
    std::string reviews;
    EXPECT_TRUE(velkari::test::eventually([&] {
        reviews = get(base + "start.html?reviews=" + std::to_string(track.artistId));
        return reviews.find("Great &lt;b&gt;band&lt;/b&gt;") != std::string::npos;
    })) << reviews;
    // Looks at the last page fetched by the loop above. It says something only together with that
    // check: an empty page would pass this one alone.
    EXPECT_EQ(reviews.find("<b>band"), std::string::npos);
    EXPECT_FALSE(get(base + "start.html?store=" + std::to_string(track.artistId) +
                     "&stn=axis&track=" + std::to_string(trackId) + "&user=1")
                     .empty());
    EXPECT_FALSE(get(base + "download/help.html").empty());
    EXPECT_FALSE(get(base).empty());

    // Nothing is read back for these three. Their effect is checked at the end, in the store's
    // counts and the log.
    player.send(CTrackPlayedMsg(trackId, "axis"));
    player.send(CStationUsageMsg({{"axis", 3}}));
    player.send(CGoodbyeMsg());

    // The second start logs in with the stored account.
    player.restart();
    player.send(login("zoe", "pw"));
    auto again = player.next();
    ASSERT_TRUE(again && again->as<CWelcomeMsg>());
    // The id in the welcome must be the stored one, which shows that the login found the account
    // and did not make another.
    EXPECT_EQ(again->as<CWelcomeMsg>()->userId, server->store().userByName("zoe")->id);
    ASSERT_TRUE(player.waitFor(7));

    // Reports are written apart from the conversation, so the counts are right only once the queue
    // is empty. The wait is at most ten seconds.
    ASSERT_TRUE(server->flushReports(10000));
    StoreCounts c = *server->store().counts();
    // Still one user after two sessions and a login without a name: only registering adds a row.
    EXPECT_EQ(c.users, 1);
    EXPECT_EQ(c.chosen, 1);
    EXPECT_EQ(c.played, 1);
    EXPECT_EQ(c.reviews, 1);
    // Held to the end of the body, so the helper below takes no lock itself. It is released before
    // the server is destroyed, whose last log lines need the same mutex.
    std::lock_guard lock(logMutex);
    auto logged = [&](const char* what) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(logged("registered as user"));
    EXPECT_TRUE(logged("played track"));
    EXPECT_TRUE(logged("session ends: goodbye"));
}

// The account is made in one session and tried in another, so the password is compared with what
// the store kept.
TEST_F(Loopback, AWrongPasswordIsRefused)
{
    player.send(login("", " "));
    ASSERT_TRUE(player.next());
    player.send(CRegisterMsg({0, "male", "yan", "right", "y@example.org", "DSL", "", "", "1"}));
    // The station's information is the last of the account's answers, so the account exists before
    // the player restarts.
    ASSERT_TRUE(player.waitFor(7));
    player.restart();
    player.send(login("yan", "wrong"));
    auto m = player.next();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->as<CWrongPasswordMsg>());
}

// First adds a station, then removes the one the player is tuned to. In that order there is a
// station left to move the player to. With rescanSeconds at 0 the test itself asks for each
// reading.
TEST_F(Loopback, ARescanTellsListeningPlayersWhatChanged)
{
    player.send(login("", ""));
    ASSERT_TRUE(player.next());
    player.send(CRegisterMsg({0, "", "xia", "pw", "x@example.org", "DSL", "", "", "1"}));
    ASSERT_TRUE(player.waitFor(7));

    // The new station's track has no picture file: its cover comes from its tag.
    const auto lib = dir.path() / "lib";
    // There is no station.ini here, so the station takes its folder's name, as the last check
    // shows.
    writeFile(lib / "Ambient" / "a.mp3", taggedTrack("Drift", "Cy", "Fog"));
    QImage art(120, 120, QImage::Format_RGB32);
    art.fill(Qt::darkCyan);
    const std::vector<uint8_t> jpeg = writeJpeg(art);
    // The picture goes into the tag before the rescan is asked for, so the reading finds the
    // finished file.
    ASSERT_TRUE(writeId3v2Tag((lib / "Ambient" / "a.mp3").string(), {"Drift", "Cy", "Fog"},
                              Id3v2Form::V24Utf8, std::string(jpeg.begin(), jpeg.end())));
    server->requestRescan();
    auto list = player.waitFor(12);
    ASSERT_TRUE(list && list->as<CStationListMsg>());
    // The complete list is sent again, the old station included, not just the new one.
    EXPECT_EQ(list->as<CStationListMsg>()->entries.size(), 2u);
    // The store knows a track by its path below the library folder, with forward slashes.
    const auto id = server->store().trackId("Ambient/a.mp3");
    ASSERT_TRUE(id);
    auto cover = http->Get("/covers/" + std::to_string(*id) + ".jpg");
    ASSERT_TRUE(cover && cover->status == 200);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/jpeg");
    // Decoding the body proves that it is a JPEG. The art was 120 by 120, so 47 by 47 also shows
    // that the server scaled it.
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(cover->body), "JPG").size(),
              QSize(47, 47));

    std::filesystem::remove_all(lib / "Jazz");
    server->requestRescan();
    auto removed = player.waitFor(11);
    ASSERT_TRUE(removed && removed->as<CStationRemovedMsg>());
    EXPECT_EQ(removed->as<CStationRemovedMsg>()->code, "axis");
    auto info = player.next(); // the player is moved to a station that exists
    ASSERT_TRUE(info && info->as<CStationInfoMsg>());
    EXPECT_EQ(info->as<CStationInfoMsg>()->name, "Ambient");
}

// The full check is an hour away: only the folder's change notifications can
// bring the new station, and taking it away, in time.
class WatchedLibrary : public Loopback
{
protected:
    // The constructor runs before SetUp, which copies the value into the options; set in a test
    // body it would come too late.
    WatchedLibrary() { rescanSeconds = 3600; }
};

TEST_F(WatchedLibrary, AChangedFolderIsReadWithoutWaitingForTheFullCheck)
{
    player.send(login("", ""));
    ASSERT_TRUE(player.next());
    player.send(CRegisterMsg({0, "", "yan", "pw", "y@example.org", "DSL", "", "", "1"}));
    ASSERT_TRUE(player.waitFor(7));

    // A folder made after the start, in a folder made after the start.
    const auto lib = dir.path() / "lib";
    writeFile(lib / "Ambient" / "Side A" / "a.mp3", taggedTrack("Drift", "Cy", "Fog"));
    // Fifteen seconds is far below the 3600 of the full check, so a list within that time must
    // come from a notification.
    auto list = player.waitFor(12, std::chrono::seconds(15));
    ASSERT_TRUE(list && list->as<CStationListMsg>());
    EXPECT_EQ(list->as<CStationListMsg>()->entries.size(), 2u);

    // A file added to the new station's inner folder is seen too: it was watched
    // before it was read.
    writeFile(lib / "Ambient" / "Side A" / "b.mp3", taggedTrack("Mist", "Cy", "Fog"));
    // Asks the store for up to 1500 times 10 ms, 15 seconds. The check after the loop is needed
    // because the loop also ends when that time runs out.
    for (int i = 0; i < 1500 && !server->store().trackId("Ambient/Side A/b.mp3"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(server->store().trackId("Ambient/Side A/b.mp3"));

    std::filesystem::remove_all(lib / "Jazz");
    auto removed = player.waitFor(11, std::chrono::seconds(15));
    ASSERT_TRUE(removed && removed->as<CStationRemovedMsg>());
    EXPECT_EQ(removed->as<CStationRemovedMsg>()->code, "axis");
}

// Log lines are limited, answers are not: the player at the end shares the flood's IP address and
// still has to be welcomed.
TEST_F(Loopback, ALoginFloodFromOneAddressWritesABoundedLog)
{
    // Logins the service cannot read, as fast as they go: each would be a line.
    velkari::UdpSocket flood;
    ASSERT_EQ(flood.open(0), 0);
    ASSERT_EQ(flood.setPeer("127.0.0.1", static_cast<uint16_t>(server->udpPort())), 0);
    const std::vector<uint8_t> junk = {3, 1, 0, 0, 0, 9, 9, 9};
    for (int i = 0; i < 3000; ++i)
        flood.send(junk);
    // Locks for each count only, so the server can go on logging between two looks.
    auto lines = [&](const char* what) {
        std::lock_guard lock(logMutex);
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.find(what) != std::string::npos;
        });
    };
    for (int i = 0; i < 300 && lines("more lines held back") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(lines("more lines held back"), 1);
    // The limit is loose because the exact number depends on timing and UDP may drop some of the
    // 3000 datagrams. One line for each would go far beyond it.
    EXPECT_LT(lines("malformed login"), 200);
    // The service itself still answers.
    player.send(login("", ""));
    auto welcome = player.next();
    ASSERT_TRUE(welcome && welcome->as<CWelcomeMsg>());
}

TEST_F(Loopback, ALibraryTooLargeForOneStationListIsListedInSeveral)
{
    // 300 stations with long names: their list would take 11 kB.
    const auto lib = dir.path() / "lib";
    char code[8];
    for (int i = 0; i < 300; ++i) {
        // Gives s000 to s299: four characters and the closing zero, within the eight of the
        // buffer.
        std::snprintf(code, sizeof code, "s%03d", i);
        const auto folder = lib / ("Station " + std::to_string(i));
        writeFile(folder / "station.ini", std::string("code = ") + code +
                                              "\nname = A station of the big library " +
                                              std::to_string(i) + "\n");
        writeFile(folder / "a.mp3", taggedTrack("Song " + std::to_string(i), "Ann", "Blue"));
    }
    auto logged = [&](const std::string& what) {
        std::lock_guard lock(logMutex);
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    server->requestRescan();
    // 301 is the 300 new stations and the fixture's own. The player logs in only after this line,
    // otherwise its first list could still be the short one.
    for (int i = 0; i < 1000 && !logged("library changed: 301 stations"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(logged("library changed: 301 stations"));

    player.send(login("", ""));
    ASSERT_TRUE(player.next());
    player.send(CRegisterMsg({0, "", "big", "pw", "b@example.org", "DSL", "", "", "1"}));
    auto list = player.waitFor(12);
    ASSERT_TRUE(list && list->as<CStationListMsg>()) << "the station list never arrived whole";
    const std::size_t listed = list->as<CStationListMsg>()->entries.size();
    // The first list has to carry more than half of the stations but not all, so that exactly one
    // more can hold the rest.
    EXPECT_GT(listed, 150u);
    EXPECT_LT(listed, 301u);
    // The rest come in a list of their own.
    auto rest = player.waitFor(12);
    ASSERT_TRUE(rest && rest->as<CStationListMsg>()) << "the rest of the stations never came";
    EXPECT_EQ(listed + rest->as<CStationListMsg>()->entries.size(), 301u);
    std::set<std::string> codes;
    for (const auto* l : {list->as<CStationListMsg>(), rest->as<CStationListMsg>()})
        for (const StationListEntry& e : l->entries)
            codes.insert(e.code);
    // The sum alone could hide a station listed twice and another left out. 301 different codes
    // rule that out.
    EXPECT_EQ(codes.size(), 301u);
    ASSERT_TRUE(player.waitFor(7));

    // Tuned by its code like any other.
    player.send(CTuneStationMsg("s299", 0));
    // s299 was the last station made, so this also tunes one far down the library.
    auto info = player.waitFor(7);
    ASSERT_TRUE(info && info->as<CStationInfoMsg>());
    EXPECT_EQ(info->as<CStationInfoMsg>()->code, "s299");
    player.send(CReadyMsg());
    ASSERT_TRUE(player.waitFor(17)) << "the session did not hold";
    EXPECT_EQ(player.tooLong, 0);
    EXPECT_TRUE(logged("station list of 301 stations in 2 datagrams"));
}

// Does without the fixture, whose SetUp demands a start that succeeds.
TEST(LoopbackStart, AMissingLibraryIsAClearError)
{
    TempDir dir;
    Options o;
    o.library = (dir.path() / "no such folder").string();
    o.database = (dir.path() / "db").string();
    o.address = o.httpAddress = "127.0.0.1";
    o.port = o.httpPort = 0;
    VelkariServer server(o, [](const std::string&) {});
    std::string error;
    EXPECT_FALSE(server.start(error));
    EXPECT_NE(error.find("no such folder does not exist"), std::string::npos) << error;
}

// A certificate and a key that cannot serve HTTPS together stop the start with a
// message naming them, not the web port.
TEST(LoopbackStart, ACertificateAndKeyThatDoNotFitAreAClearError)
{
    namespace fs = std::filesystem;
    TempDir dir;
    const fs::path one = dir.path() / "one", other = dir.path() / "other";
    fs::create_directories(one);
    fs::create_directories(other);
    // Two separate sets, so the key of one is well formed but does not belong to the certificate
    // of the other.
    ASSERT_TRUE(velkari::test::makeTestCertificates(one));
    ASSERT_TRUE(velkari::test::makeTestCertificates(other));
    writeFile(dir.path() / "junk.pem", "not a certificate\n");
    // The library must exist, or the start would fail over the folder before the certificate is
    // judged.
    fs::create_directories(dir.path() / "lib" / "Jazz");
    struct Case
    {
        const char* what;
        fs::path cert, key;
    };
    const Case cases[] = {
        {"another certificate's key", one / "web.pem", other / "web.key"},
        {"the authority's certificate", one / "ca.pem", one / "web.key"},
        {"no certificate at all", dir.path() / "junk.pem", one / "web.key"},
        {"no key at all", one / "web.pem", dir.path() / "junk.pem"},
    };
    // The pair is all that differs between the cases, so a different outcome can only come from
    // it.
    const auto options = [&](const fs::path& cert, const fs::path& key) {
        Options o;
        o.library = (dir.path() / "lib").string();
        o.database = (dir.path() / "db").string();
        o.address = o.httpAddress = "127.0.0.1";
        o.port = o.httpPort = 0;
        o.tlsCert = cert.string();
        o.tlsKey = key.string();
        return o;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Options o = options(c.cert, c.key);
        // Destroyed at the end of each round, before the next server opens the same database file.
        VelkariServer server(o, [](const std::string&) {});
        std::string error;
        EXPECT_FALSE(server.start(error));
        // Compares the message up to the colon. The reason after it differs from case to case and
        // is left open.
        EXPECT_NE(error.find("the certificate " + o.tlsCert + " and the key " + o.tlsKey +
                             " cannot serve HTTPS: "),
                  std::string::npos)
            << error;
    }
    // The fitting pair starts.
    VelkariServer server(options(one / "web.pem", one / "web.key"), [](const std::string&) {});
    std::string error;
    // The counterpart to the cases above: the same options with a matching pair start, so the
    // refusals were about the certificates.
    EXPECT_TRUE(server.start(error)) << error;
    server.stop();
}

// Covers ids that do not exist, a number with a letter behind it, a negative one, text in place of
// a number, one too big for 32 bits (99999999999 against 2147483647) and a path leading out of the
// served tree.
TEST_F(Loopback, UnknownAddressesAndStreamsAreNotFound)
{
    for (const char* path :
         {"/raved.cgi?track=999", "/raved.cgi?track=1x", "/raved.cgi?spot=-1", "/covers/999.jpg",
          "/start.html?artist=x", "/start.html?reviews=99999999999", "/../etc/passwd"}) {
        auto res = http->Get(path);
        // Without an answer there is no status to read, so a dropped connection fails here and is
        // not taken for a 404.
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

} // namespace
} // namespace velkari::server
