/*
 * Plays both ends of the player protocol in memory: a simulated player writes its requests as
 * datagrams straight into Service::receive(), and a recording transport keeps what the service
 * sends back. Reading those answers normally acknowledges them, which can make the service send
 * more, so a whole conversation unfolds inside a few calls. Time moves only when a test advances
 * the fake clock, and delays, resends and expiry show once tick() is called after that. Password
 * and store work goes through workers that run at once or wait for the test, which is how busy
 * threads and slow stores are staged. A test that needs other settings builds its service anew
 * before it creates players, since these hold a reference to the service.
 */
#include "fixtures.h"
#include "formtext.h"
#include "inlineworker.h"
#include "service.h"
#include "storetargets.h"
#include "support/fakeclock.h"

#include <deque>
#include <gtest/gtest.h>
#include <stdexcept>

namespace velkari::server {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

// Shared by all players of a test. They pick out their own datagrams by address and remember how
// far they have read as an index, so entries must stay where they are.
class RecordingTransport final : public Transport
{
public:
    void sendTo(const Address& to, std::span<const uint8_t> d) override
    {
        // The throw comes before anything is recorded, so a failed send leaves no entry in `sent`.
        // With failures = 1 just the next send throws and the one after it works again.
        if (failures > 0) {
            --failures;
            throw std::runtime_error("the socket is gone");
        }
        // The span is valid only for the call, so the bytes are copied.
        sent.push_back({to, Bytes(d.begin(), d.end())});
    }
    // Only ever appended to. Clearing it in mid-test would leave each player's read index pointing
    // past the new entries, and they would go unseen.
    std::vector<std::pair<Address, Bytes>> sent;
    int failures = 0; // the next sends that throw
};

// Jobs wait until the test lets them run: what a store across the network looks
// like to the loop.
class DeferredWorker final : public Worker
{
public:
    // Nothing runs here, so to the service the work stays outstanding until runAll().
    void submit(std::function<void()> work, std::function<void()> done) override
    {
        jobs.push_back({std::move(work), std::move(done)});
    }
    // Never refuses work, so whatever bounds a test sees with this worker are the service's own
    // and not the worker's.
    bool busy() const override { return false; }
    void runAll()
    {
        // Checked afresh on each pass, because a `done` may submit another job; that one is run in
        // the same call.
        while (!jobs.empty()) {
            // Taken out of the vector before it runs: a job that submits another makes the vector
            // grow, and a reference into it would dangle.
            auto job = std::move(jobs.front());
            jobs.erase(jobs.begin());
            // The work must have finished before its completion runs, since the completion hands
            // on its result.
            job.first();
            job.second();
        }
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

// One decoded message from the service. It owns its payload, so it outlives the datagram it was
// parsed from.
struct Received
{
    int type;
    int32_t seq;
    Bytes payload;
};

// The player's side as a test drives it: numbers its requests and acknowledges
// what arrives unless told not to.
class Player
{
public:
    Player(Service& service, RecordingTransport& transport, uint16_t port)
        : address{0x7F000001, port}, m_service(service), m_transport(transport)
    {
    }

    // Incremented before use: after login() has set the count to 0, the login itself is request 1
    // and the next request is 2.
    void send(ClientType type, const Bytes& payload = {}) { sendNumbered(type, ++m_seq, payload); }
    // Header of five bytes, the type and a 32-bit number, then the payload. This leaves m_seq
    // alone, so a later send() goes on from the last number that send() itself used, not from the
    // one given here.
    void sendNumbered(ClientType type, int32_t seq, const Bytes& payload)
    {
        ByteWriter w;
        w.u8(static_cast<uint8_t>(type));
        w.i32(seq);
        w.bytes(std::span<const uint8_t>(payload));
        m_service.receive(address, w.data());
    }
    // Starts a conversation: the numbering begins again and the connection number is new, which
    // tells the service that this is not a repeat of the login before. An empty name stands for a
    // player that has no account yet. The payload is 66 bytes, 4 + 4 + 16 + 32 + 4 + 4 + 2.
    void login(const std::string& name = "", const std::string& password = "",
               const std::string& code = "axis", int16_t version = 800, int32_t usid = 0)
    {
        m_seq = 0;
        ++m_connection;
        ByteWriter w;
        w.i32(0);
        w.i32(m_connection);
        w.fixedText(password, 16);
        w.fixedText(name, 32);
        // Station codes are four bytes on the wire, padded with zeros; `code` may therefore have
        // at most four characters.
        Bytes c(4, 0);
        std::copy(code.begin(), code.end(), c.begin());
        w.bytes(c);
        w.i32(usid);
        w.i16(version);
        send(ClientType::Login, w.data());
    }
    // Only name and password vary between registrations. The other form fields are fixed and
    // acceptable, so a refusal comes from the name, the password or the state of the session.
    void registerAs(const std::string& name, const std::string& password)
    {
        ByteWriter w;
        w.i16(1);
        w.i16(1);
        for (const std::string& t :
             {name, password, std::string("me@example.org"), std::string("DSL"),
              std::string("25 - 29"), std::string("Jazz"), std::string("12345")})
            w.text(t);
        send(ClientType::Register, w.data());
    }
    void existing(const std::string& name, const std::string& password)
    {
        ByteWriter w;
        w.text(name);
        w.text(password);
        send(ClientType::ExistingAccount, w.data());
    }
    void sendShort(ClientType type, int16_t v)
    {
        ByteWriter w;
        w.i16(v);
        send(type, w.data());
    }

    // Messages (not acknowledgements) sent to this player since the last call,
    // each acknowledged as it is read, as a player does: what the service sends
    // in answer is read too.
    std::vector<Received> messages(bool acknowledge = true)
    {
        std::vector<Received> out;
        // The size is read again on each pass because the acknowledgement below can append
        // answers. After a login with a stored account, for example, acknowledging the welcome
        // brings the station list and the station within this same loop. The index also moves past
        // datagrams meant for others.
        for (; m_read < m_transport.sent.size(); ++m_read) {
            const auto [to, d] = m_transport.sent[m_read]; // a copy: acknowledging may add
            if (!(to == address))
                continue;
            // A datagram that does not parse is passed over, so a malformed answer shows up in a
            // test as a missing message.
            auto f = parseFrame(d);
            if (!f)
                continue;
            // Type 0 is the service's acknowledgement of one of our requests. It is collected here
            // and nowhere else, so `acks` is out of date until messages() or types() has run.
            if (f->type == 0) {
                acks.push_back(f->seq);
                continue;
            }
            out.push_back({f->type, f->seq, Bytes(f->payload.begin(), f->payload.end())});
            // Leaving this out keeps the message pending in the service, which then sends it again
            // as the clock moves on.
            if (acknowledge)
                m_service.receive(address, ackDatagram(f->seq));
        }
        return out;
    }
    // Consumes what it reports, as messages() does: a second call returns only what has arrived
    // since.
    std::vector<int> types(bool acknowledge = true)
    {
        std::vector<int> t;
        for (const Received& r : messages(acknowledge))
            t.push_back(r.type);
        return t;
    }

    int32_t lastSeq() const { return m_seq; }

    Address address;
    // Request numbers acknowledged, in order of arrival, over the player's whole life. login()
    // does not clear them, so tests with several logins compare sizes before and after.
    std::vector<int32_t> acks;

private:
    // A reference, so replacing ServiceTest::service leaves players made before that pointing at a
    // destroyed object. Rebuild the service first, then create players.
    Service& m_service;
    RecordingTransport& m_transport;
    int32_t m_seq = 0;
    // Raised before use: the first login carries 1001, a number that
    // ARepeatedLoginIsOnlyAcknowledged writes out by hand.
    int32_t m_connection = 1000;
    std::size_t m_read = 0;
};

// The first message's type, or -1 when none came.
int firstOf(const std::vector<int>& types)
{
    return types.empty() ? -1 : types.front();
}

Bytes shortPayload(int16_t v)
{
    ByteWriter w;
    w.i16(v);
    return w.take();
}

// Gives each test a fresh store in its own directory, a service with a small library and an inline
// worker, so that an answer is normally there as soon as send() returns.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. The password library has to be
        // ready before createUser() or a login hashes anything.
        ASSERT_TRUE(initPasswords());
        std::string error;
        store = Store::open((dir.path() / "db").string(), error);
        ASSERT_TRUE(store) << error;
        config.mediaHost = "media:80";
        // Nearly all tests hash several passwords; the lowest cost keeps them quick.
        config.hashCost = HashCost::Minimum;
        // Zero leaves pane events out of the schedule, so a Ready is answered with a track event.
        // The test about pane events sets 2.
        config.paneEvery = 0;
        service = std::make_unique<Service>(
            config, *store, clock, transport, worker,
            [this](const std::string& line) { logLines.push_back(line); });
        // Belongs to this service object only: a test that builds another one and needs stations
        // or tracks has to set the library again.
        service->setLibrary(makeLibrary(true));
    }

    // A new library each time, still open to changes, so a test can alter names or files before it
    // passes it to setLibrary(). Without nova both the station and its only track, 9, are absent,
    // while axis with tracks 1 to 3 is there in either form.
    std::shared_ptr<Library> makeLibrary(bool withNova)
    {
        auto lib = std::make_shared<Library>();
        auto add = [&](int32_t id, const char* title, int16_t artist, const char* station) {
            LibraryTrack t;
            t.id = id;
            t.title = title;
            t.artist = artist == 1 ? "Ann" : "Bo";
            t.album = "Disc";
            t.albumId = 3;
            t.artistId = artist;
            t.producerRating = 7;
            t.stationCode = station;
            lib->tracks[id] = t;
            // Tracks by the same artist write the same name again, so repeating an artist does no
            // harm.
            lib->artists[artist] = t.artist;
        };
        add(1, "One", 1, "axis");
        add(2, "Two", 2, "axis");
        add(3, "Three", 1, "axis");
        lib->stations.push_back({"axis", "Jazz", "", 2, {1, 2, 3}});
        if (withNova) {
            add(9, "Nine", 2, "nova");
            lib->stations.push_back({"nova", "Ambient", "", 0, {9}});
        }
        // The numbers 5 and 4 reappear in expected addresses such as banners/5.jpg and
        // raved.cgi?spot=4.
        lib->banners.push_back({5, "b.jpg", ""});
        lib->spots.push_back({4, "s.mp3", "s.jpg"});
        return lib;
    }

    // A player that has registered and whose messages so far are read and acknowledged, so the
    // next read shows only what the test provokes. Login and registration used request numbers 1
    // and 2. The name must be new to the store. The reference stays valid as more listeners are
    // added, because the vector holds pointers.
    Player& newListener(uint16_t port, const std::string& name)
    {
        players.push_back(std::make_unique<Player>(*service, transport, port));
        Player& p = *players.back();
        p.login();
        p.registerAs(name, "pw");
        p.messages();
        return p;
    }

    // Writes the account straight into the store: no registration passes through the service, and
    // no session or request number is used.
    int32_t createUser(const std::string& name, const std::string& password)
    {
        NewUser u;
        u.name = name;
        u.passwordHash = hashPassword(password, HashCost::Minimum);
        return *store->createUser(u);
    }

    // Members are destroyed in reverse order of declaration: the service goes before the worker,
    // transport, clock and store it refers to, and the directory goes after the store that lives
    // in it.
    TempDir dir;
    std::unique_ptr<Store> store;
    velkari::test::FakeClock clock;
    RecordingTransport transport;
    InlineWorker worker;
    ServiceConfig config;
    std::unique_ptr<Service> service;
    // Filled only by services built with the logger from SetUp(). Tests that pass nullptr or an
    // empty function get no lines here.
    std::vector<std::string> logLines;
    std::vector<std::unique_ptr<Player>> players;
};

using T = ServerType;
constexpr int t(ServerType type)
{
    return static_cast<int>(type);
}

// The library's texts are UTF-8 in any script; the player reads Latin-1.
TEST_F(ServiceTest, ThePlayerGetsTheLatin1FormOfTheLibrarysNames)
{
    auto lib = makeLibrary(false);
    // Library names are written as UTF-8 bytes and the expected ones below as Latin-1 bytes. The
    // album shows the difference: its last letter is C3 A9 here and the single byte E9 when it
    // reaches the player.
    lib->tracks[1].artist = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E";
    lib->tracks[1].title = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
    lib->tracks[1].album = "Caf\xC3\xA9";
    lib->stations[0].name = "\xD0\x94\xD0\xB6\xD0\xB0\xD0\xB7";
    service->setLibrary(lib);
    Player& p = newListener(5000, "yui");
    // Four bytes of station code, then a 32-bit id that is zero for the library's own stations.
    // Stations published by users are tuned to by that id.
    p.send(ClientType::TuneStation, {'a', 'x', 'i', 's', 0, 0, 0, 0});
    const auto info = p.messages();
    ASSERT_FALSE(info.empty());
    // A row of the table is track id, this listener's own rating (0 for none), the producer's
    // rating and the artist id. Here the listener has rated nothing and makeLibrary() gives each
    // track a 7.
    EXPECT_EQ(info[0].payload,
              stationInfo("axis", 0, "Dzaz", 2,
                          std::vector<TableTrack>{{1, 0, 7, 1}, {2, 0, 7, 2}, {3, 0, 7, 1}})
                  .payload);
    p.sendShort(ClientType::TrackChosen, 1);
    const auto track = p.messages();
    ASSERT_GE(track.size(), 3u);
    TrackDetails d{1,
                   3,
                   1,
                   "Ellenik\xE1",
                   "Caf\xE9",
                   "shan ti\xE1n t\xE0i l\xE1ng",
                   "media:80/covers/1.jpg",
                   "http://media:80/start.html?artist=1"};
    // Index 1, because a chosen track is answered with the stream address first, then the details,
    // then the headlines.
    EXPECT_EQ(track[1].payload, trackInfo(d).payload);
}

// What a datagram's handling throws costs that datagram only: the loop goes on
// with the next one, and the drop is counted and logged.
TEST_F(ServiceTest, ADatagramWhoseHandlingThrowsIsDroppedAloneAndCounted)
{
    // The first datagram the service sends in answer to the login fails; all later sends work.
    transport.failures = 1;
    Player first(*service, transport, 5000);
    EXPECT_NO_THROW(first.login());
    EXPECT_EQ(service->datagramsDropped(), 1u);
    // One line must carry both the exception's own text and the word that tells what became of the
    // datagram.
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const std::string& l) {
        return l.find("the socket is gone") != std::string::npos &&
               l.find("dropped") != std::string::npos;
    }));

    Player second(*service, transport, 5001);
    second.login();
    const auto welcome = second.messages();
    ASSERT_EQ(welcome.size(), 1u);
    EXPECT_EQ(welcome[0].type, t(T::Welcome));
    // Still one: the second login went through without adding to the count.
    EXPECT_EQ(service->datagramsDropped(), 1u);
}

// Each request reaches its family; those about listening need an account, the
// rest are taken from any session, and a type nobody handles is only logged.
TEST_F(ServiceTest, ARequestIsHandledByItsFamilyAndOnlyWithTheAccountItNeeds)
{
    struct Case
    {
        const char* name;
        bool listening;
        // A plain number and not a ClientType, so that the table can also hold 99, which no
        // handler takes.
        int8_t type;
        Bytes payload;
        int answer; // the first message type expected back; 0 none
        // Looked for as a part of any line logged after the request was sent.
        const char* logged;
    } cases[] = {
        {"banner without an account",
         false,
         int8_t(ClientType::BannerRequest),
         {},
         t(T::Banner),
         "banner 5"},
        {"tune without an account",
         false,
         int8_t(ClientType::TuneStation),
         {'n', 'o', 'v', 'a', 0, 0, 0, 0},
         0,
         "request 6 before an account; ignored"},
        {"ready without an account",
         false,
         int8_t(ClientType::Ready),
         {},
         0,
         "request 16 before an account; ignored"},
        {"unknown without an account", false, 99, {}, 0, "request 99 before an account; ignored"},
        {"tune as a listener",
         true,
         int8_t(ClientType::TuneStation),
         {'n', 'o', 'v', 'a', 0, 0, 0, 0},
         t(T::StationInfo),
         "station nova"},
        {"ready as a listener",
         true,
         int8_t(ClientType::Ready),
         {},
         t(T::ScheduleEvent),
         "schedule track event"},
        {"unknown as a listener", true, 99, {}, 0, "unknown request type 99"},
    };
    uint16_t port = 6000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++port;
        Player* p = nullptr;
        // Registering gives the player an account. The other branch logs in without a name, which
        // gives it a session and a welcome but no account.
        if (c.listening) {
            p = &newListener(port, "lis" + std::to_string(port));
        } else {
            players.push_back(std::make_unique<Player>(*service, transport, port));
            p = players.back().get();
            p->login();
            // Without this the welcome would be read as the first answer to the request.
            p->messages();
        }
        // Drops the lines from login and registration, so a match below can only come from the
        // request under test.
        logLines.clear();
        p->send(static_cast<ClientType>(c.type), c.payload);
        const auto answers = p->messages();
        if (c.answer == 0) {
            EXPECT_TRUE(answers.empty());
        } else {
            ASSERT_FALSE(answers.empty());
            EXPECT_EQ(answers[0].type, c.answer);
        }
        EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [&](const std::string& l) {
            return l.find(c.logged) != std::string::npos;
        })) << ::testing::PrintToString(logLines);
    }
}

TEST_F(ServiceTest, ANewListenerRegistersAndHearsATrack)
{
    Player p(*service, transport, 5000);
    p.login();
    // The answers already lie in the transport, but nothing has read them for this player yet.
    EXPECT_EQ(p.acks, std::vector<int32_t>{});
    auto welcome = p.messages();
    ASSERT_EQ(welcome.size(), 1u);
    EXPECT_EQ(welcome[0].type, t(T::Welcome));
    // The service numbers its own messages from 1, independently of the numbers the player gives
    // its requests.
    EXPECT_EQ(welcome[0].seq, 1);
    EXPECT_EQ(p.acks, std::vector<int32_t>{1});

    p.registerAs("carol", "pw");
    auto accepted = p.messages();
    ASSERT_EQ(accepted.size(), 3u);
    EXPECT_EQ(accepted[0].type, t(T::AccountAccepted));
    auto user = store->userByName("carol");
    ASSERT_TRUE(user);
    // A 16-bit 1 and the 32-bit account id, low byte first. Writing the id as one byte followed by
    // zeros holds while ids are below 256, which a fresh store keeps to.
    EXPECT_EQ(accepted[0].payload, (Bytes{1, 0, static_cast<uint8_t>(user->id), 0, 0, 0}));
    // rfind() with position 0 matches at the very start only: the stored value is an argon2id
    // hash, not the password.
    EXPECT_EQ(user->passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(accepted[1].type, t(T::StationList));
    EXPECT_EQ(accepted[2].type, t(T::StationInfo));
    EXPECT_EQ(accepted[2].payload,
              stationInfo("axis", 0, "Jazz", 2,
                          std::vector<TableTrack>{{1, 0, 7, 1}, {2, 0, 7, 2}, {3, 0, 7, 1}})
                  .payload);

    p.send(ClientType::Ready);
    auto event = p.messages();
    ASSERT_EQ(event.size(), 1u);
    EXPECT_EQ(event[0].payload, scheduleEvent(EventKind::Track, 1).payload);

    // Choosing a track starts event 1, and the Ready after it asks for event 2. Hence four
    // messages: stream address, details, headlines and the next event.
    p.sendShort(ClientType::TrackChosen, 2);
    p.send(ClientType::Ready);
    auto track = p.messages();
    ASSERT_EQ(track.size(), 4u);
    EXPECT_EQ(track[0].payload, playStream(2, "http://media:80/raved.cgi?track=2").payload);
    TrackDetails d{2,
                   3,
                   2,
                   "Two",
                   "Disc",
                   "Bo",
                   "media:80/covers/2.jpg",
                   "http://media:80/start.html?artist=2"};
    EXPECT_EQ(track[1].payload, trackInfo(d).payload);
    EXPECT_EQ(
        track[2].payload,
        trackHeadlines(2, "Two by Bo\nFrom the album \"Disc\"\nNobody has rated this track yet")
            .payload);
    EXPECT_EQ(track[3].payload, scheduleEvent(EventKind::Track, 2).payload);

    // Track 2 as a 16-bit number, low byte first, followed by the code of the station it was heard
    // on.
    Bytes played = {2, 0, 'a', 'x', 'i', 's'};
    p.send(ClientType::TrackPlayed, played);
    p.send(ClientType::TrackPlayed, played); // only once per chosen track
    EXPECT_EQ(store->playCount(2), 1);
    // Chosen tracks and played tracks are counted apart: one TrackChosen and two TrackPlayed leave
    // 1 in both counts.
    EXPECT_EQ(store->counts()->chosen, 1);

    p.send(ClientType::StationUsage, {'a', 'x', 'i', 's', 12, 0, 0, 0});
    p.send(ClientType::Goodbye);
    EXPECT_EQ(service->sessionCount(), 0u);
    EXPECT_GE(logLines.size(), 8u);
}

TEST_F(ServiceTest, UnderAMediaBaseStreamsAndCoversAreTheLibrarysOwnFiles)
{
    // The service in place was built before this setting, so another is built with it, and it
    // needs its own library below.
    config.mediaBase = "http://cdn.test/lib/";
    service = std::make_unique<Service>(config, *store, clock, transport, worker,
                                        [](const std::string&) {});
    auto lib = makeLibrary(false);
    lib->root = "/music";
    for (auto& [id, track] : lib->tracks) {
        track.file = "/music/Axis Jazz/" + track.title + ".mp3";
        track.cover = "/music/Axis Jazz/cover.jpg";
    }
    service->setLibrary(lib);
    Player& p = newListener(5001, "dora");
    p.send(ClientType::Ready);
    // Clears the schedule event away, so that index 0 below is the stream address.
    p.messages();
    p.sendShort(ClientType::TrackChosen, 2);
    auto track = p.messages();
    ASSERT_GE(track.size(), 2u);
    EXPECT_EQ(track[0].payload, playStream(2, "http://cdn.test/lib/Axis%20Jazz/Two.mp3").payload);
    TrackDetails d{2,
                   3,
                   2,
                   "Two",
                   "Disc",
                   "Bo",
                   "cdn.test/lib/Axis%20Jazz/cover.jpg",
                   "http://media:80/start.html?artist=2"};
    EXPECT_EQ(track[1].payload, trackInfo(d).payload) << "pages stay with the web side";
}

// One conversation and the message types it must produce, in order. An answer too many fails the
// case just as a missing one does.
struct AccountCase
{
    const char* name;
    std::function<void(Player&)> steps;
    std::vector<int> expected; // message types after the steps
};

TEST_F(ServiceTest, AccountAnswers)
{
    createUser("alice", "right");
    const int welcome = t(T::Welcome), error = t(T::RegistrationError),
              accepted = t(T::AccountAccepted), list = t(T::StationList), info = t(T::StationInfo);
    const AccountCase cases[] = {
        {"stored account, right password",
         [](Player& p) { p.login("alice", "right"); },
         {welcome, list, info}},
        {"stored account, wrong password",
         [](Player& p) { p.login("alice", "wrong"); },
         {t(T::WrongPassword)}},
        {"stored account unknown here", [](Player& p) { p.login("zed", "x"); }, {error}},
        {"existing account",
         [](Player& p) {
             p.login();
             // Account names are compared without regard to case: "ALICE" opens alice's account,
             // and further down "Alice" counts as taken.
             p.existing("ALICE", "right");
         },
         {welcome, accepted, list, info}},
        {"existing account, wrong password",
         [](Player& p) {
             p.login();
             p.existing("alice", "nope");
         },
         {welcome, error}},
        {"existing account unknown",
         [](Player& p) {
             p.login();
             p.existing("zed", "x");
         },
         {welcome, error}},
        {"register a taken name",
         [](Player& p) {
             p.login();
             p.registerAs("Alice", "other");
         },
         {welcome, error}},
        {"register again with the same password",
         [](Player& p) {
             p.login();
             // Knowing the password does not turn a registration into a login. The refusal has
             // reason 2, while a wrong password for the same name gives 0.
             p.registerAs("alice", "right");
         },
         {welcome, error}},
        {"register with a colon",
         [](Player& p) {
             p.login();
             p.registerAs("a:b", "pw");
         },
         {welcome, error}},
        {"register a name too long",
         [](Player& p) {
             p.login();
             // The login carries the name in a field of 32 bytes; a name of 32 characters is
             // refused with reason 1, like the one with a colon.
             p.registerAs(std::string(32, 'n'), "pw");
         },
         {welcome, error}},
        {"register after logging in",
         [](Player& p) {
             p.login("alice", "right");
             p.registerAs("new", "pw");
         },
         {welcome, list, info, error}},
    };
    uint16_t port = 6000;
    for (const AccountCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A port of its own gives each case its own session, but all share one ip. Wrong passwords
        // for alice add up across cases, and after a few in a row the answer would wait for the
        // clock, so take care when adding such cases.
        Player p(*service, transport, port++);
        // All steps are sent before anything is read, so a second request arrives while the
        // welcome is still unacknowledged. Answers must keep the order of the requests all the
        // same: in the last case the refusal comes after the list and the station.
        c.steps(p);
        EXPECT_EQ(p.types(), c.expected);
    }
    // The reasons, in case order of the refusals above.
    std::vector<int> reasons;
    // A refusal is exactly seven bytes: the type, a four-byte number and a 16-bit reason whose low
    // byte is d[5]. The clock does not move in this test, so no resent copies add to the list.
    for (const auto& [to, d] : transport.sent)
        if (d.size() == 7 && d[0] == error)
            reasons.push_back(d[5]);
    // Unknown account 4, wrong password for an existing account 3, unknown again 4, taken name 0,
    // same password again 2, colon 1, too long 1, already logged in 2. The WrongPassword answer is
    // another message type and is not among them.
    EXPECT_EQ(reasons, (std::vector<int>{4, 3, 4, 0, 2, 1, 1, 2}));
}

TEST_F(ServiceTest, ARefusedPlayersGoodbyeEndsItsSession)
{
    Player p(*service, transport, 5000);
    p.login();
    p.registerAs("bad:name", "pw");
    EXPECT_EQ(p.types(), (std::vector<int>{t(T::Welcome), t(T::RegistrationError)}));
    p.sendShort(ClientType::TrackChosen, 1); // refused: nothing more is served
    EXPECT_TRUE(p.messages().empty());
    // The refusal alone does not remove the session; it lasts until this goodbye.
    p.send(ClientType::Goodbye);
    EXPECT_EQ(service->sessionCount(), 0u);
}

TEST_F(ServiceTest, RequestsBeforeAnAccountAreIgnored)
{
    Player p(*service, transport, 5000);
    p.login();
    p.messages();
    p.sendShort(ClientType::TrackChosen, 1);
    p.send(ClientType::Ready);
    EXPECT_TRUE(p.messages().empty());
    EXPECT_EQ(p.acks, (std::vector<int32_t>{1, 2, 3})); // acknowledged all the same
}

TEST_F(ServiceTest, OldPlayersHearOfNewVersionsAfterTheWelcome)
{
    // The function called on the spot makes a changed copy, so the fixture's own config keeps its
    // values.
    service = std::make_unique<Service>(
        [&] {
            ServiceConfig c = config;
            c.latestVersion = 900;
            c.minVersion = 850;
            return c;
        }(),
        *store, clock, transport, worker, nullptr);
    Player p(*service, transport, 5000);
    p.login("", "", "axis", 800);
    auto m = p.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].type, t(T::Welcome));
    // The first argument tells whether the player's version still reaches the minimum: 800 is
    // below 850 and gives false, while 870 lies between 850 and 900 and gives true.
    EXPECT_EQ(m[1].payload, newVersion(false, "http://media:80/download/").payload);
    Player q(*service, transport, 5001);
    q.login("", "", "axis", 870);
    EXPECT_EQ(q.messages().at(1).payload, newVersion(true, "http://media:80/download/").payload);
}

TEST_F(ServiceTest, UnansweredMessagesAreResentThenTheSessionIsLost)
{
    Player p(*service, transport, 5000);
    p.login();
    // Read without acknowledging, so the welcome stays pending and has to be sent again.
    auto first = p.messages(false);
    ASSERT_EQ(first.size(), 1u);
    // Counts transmissions: the login brought the first, and the loop sees the second to the
    // fifth. One millisecond before the interval is over nothing may come; at the full interval
    // exactly one copy does.
    for (int send = 2; send <= 5; ++send) {
        clock.advanceMs(kResendAfterMs - 1);
        service->tick();
        EXPECT_TRUE(p.messages(false).empty());
        clock.advanceMs(1);
        service->tick();
        auto again = p.messages(false);
        ASSERT_EQ(again.size(), 1u) << send;
        // A resent message keeps its number, which lets a player recognise it as one it may
        // already have.
        EXPECT_EQ(again[0].seq, 1);
        p.send(ClientType::KeepAlive, {0, 0, 0, 0}); // heard, but the welcome is not acknowledged
    }
    // Still heard from: the player may be on a lossy link, so the server keeps
    // sending.
    clock.advanceMs(kResendAfterMs);
    service->tick();
    EXPECT_EQ(service->sessionCount(), 1u);
    ASSERT_EQ(p.messages(false).size(), 1u);
    // Silent longer than a listening player ever is: gone.
    const int64_t heardAt = clock.monotonicMs() - kResendAfterMs;
    // The limit of 60000 ms ends the loop even if the session were never dropped; the check after
    // it then fails.
    while (service->sessionCount() == 1 && clock.monotonicMs() - heardAt < 60000) {
        clock.advanceMs(kResendAfterMs);
        service->tick();
    }
    EXPECT_EQ(service->sessionCount(), 0u);
    const int64_t silence = clock.monotonicMs() - heardAt;
    EXPECT_GT(silence, int64_t{config.lostSilenceSeconds} * 1000);
    // The loss can only be noticed at a tick, and ticks come kResendAfterMs apart, hence a margin
    // of two steps above the configured silence.
    EXPECT_LE(silence, int64_t{config.lostSilenceSeconds} * 1000 + 2 * kResendAfterMs);
}

TEST_F(ServiceTest, SilentPlayersExpire)
{
    Player& p = newListener(5000, "dora");
    // Silence of exactly the timeout is still allowed; the session ends one second beyond it. The
    // keep-alive in between starts the measure again, so the second full timeout is survived too.
    clock.advanceSeconds(config.sessionTimeoutSeconds);
    service->tick();
    EXPECT_EQ(service->sessionCount(), 1u);
    p.send(ClientType::KeepAlive, {1, 2, 3, 4});
    clock.advanceSeconds(config.sessionTimeoutSeconds);
    service->tick();
    EXPECT_EQ(service->sessionCount(), 1u);
    clock.advanceSeconds(1);
    service->tick();
    EXPECT_EQ(service->sessionCount(), 0u);
}

TEST_F(ServiceTest, RepeatsAreAcknowledgedAgainButHandledOnce)
{
    Player& p = newListener(5000, "erin");
    // Requests 1 and 2 were the login and the registration.
    p.sendNumbered(ClientType::Ready, 3, {});
    EXPECT_EQ(p.types(), std::vector<int>{t(T::ScheduleEvent)});
    p.sendNumbered(ClientType::TrackChosen, 4, shortPayload(1));
    EXPECT_EQ(p.types().size(), 3u);
    // The same request again, as if our acknowledgement had been lost. It must be acknowledged
    // once more, or the player would go on repeating it, but it must not choose a second track.
    p.sendNumbered(ClientType::TrackChosen, 4, shortPayload(1));
    EXPECT_TRUE(p.messages().empty());
    // With 5 missing, request 6 is neither handled nor acknowledged, so it stays for the player to
    // send again once the gap is filled.
    p.sendNumbered(ClientType::TrackChosen, 6, shortPayload(2)); // 5 is missing
    EXPECT_TRUE(p.messages().empty());
    // The second 4 answers the repeat; no 6 appears.
    EXPECT_EQ(p.acks, (std::vector<int32_t>{1, 2, 3, 4, 4}));
    EXPECT_EQ(store->counts()->chosen, 1);
}

TEST_F(ServiceTest, ALoginAgainStartsANewConversation)
{
    Player& p = newListener(5000, "fay");
    // A new connection number from the same address and port replaces the session there, so the
    // session count below stays at 1.
    p.login("fay", "pw");
    auto m = p.messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].type, t(T::Welcome));
    EXPECT_EQ(m[0].seq, 1); // numbered afresh
    EXPECT_EQ(service->sessionCount(), 1u);
}

TEST_F(ServiceTest, ARepeatedLoginIsOnlyAcknowledged)
{
    Player p(*service, transport, 5000);
    p.login();
    p.messages();
    // Built by hand because login() would take a new connection number and so begin a new
    // conversation.
    p.sendNumbered(ClientType::Login, 1, [] {
        // The same connection number as the login above.
        ByteWriter w;
        w.i32(0);
        w.i32(1001);
        // Zeros for password and name (16 + 32) and for station code and last field (4 + 4). The
        // first login carried "axis" as its code, so the repeat is recognised without the payloads
        // being equal.
        w.zeros(48 + 8);
        w.i16(800);
        return w.take();
    }());
    EXPECT_TRUE(p.messages().empty());
    EXPECT_EQ(p.acks, (std::vector<int32_t>{1, 1}));
}

TEST_F(ServiceTest, SlowWorkBackPressureLeavesRequestsUnanswered)
{
    createUser("gus", "pw");
    worker.saturated = true;
    Player p(*service, transport, 5000);
    p.login("gus", "pw");
    EXPECT_TRUE(p.messages().empty());
    // An acknowledgement would stop the player from repeating a login that nobody is working on,
    // so silence is the right answer while there is no room for the work.
    EXPECT_TRUE(p.acks.empty()); // the player sends it again
    worker.saturated = false;
    p.login("gus", "pw");
    EXPECT_EQ(p.types().front(), t(T::Welcome));
}

// Keeps the work until the test runs it, as busy hashing threads would.
class QueuedWorker final : public Worker
{
public:
    void submit(std::function<void()> work, std::function<void()> done) override
    {
        jobs.emplace_back(std::move(work), std::move(done));
    }
    // Reports itself full at eight jobs, unlike DeferredWorker. Tests see the service keep well
    // below that for one address's guesses and for new accounts.
    bool busy() const override { return jobs.size() >= 8; }
    void runAll()
    {
        while (!jobs.empty()) {
            // Moved out and removed before running, because `done` may submit the next job; the
            // loop then picks that up in the same call.
            auto [work, done] = std::move(jobs.front());
            jobs.pop_front();
            work();
            done();
        }
    }
    std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

TEST_F(ServiceTest, OneAddressCannotTakeEverySession)
{
    config.maxSessionsPerAddress = 3;
    service = std::make_unique<Service>(config, *store, clock, transport, worker, nullptr);
    std::vector<std::unique_ptr<Player>> crowd;
    // Four ports of one ip compete for three places.
    for (uint16_t port = 5000; port < 5004; ++port) {
        crowd.push_back(std::make_unique<Player>(*service, transport, port));
        crowd.back()->login();
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(crowd[i]->types().front(), t(T::Welcome)) << i;
    EXPECT_TRUE(crowd[3]->messages().empty());
    // Not even acknowledged, so the player's own repeats can get it in later.
    EXPECT_TRUE(crowd[3]->acks.empty());

    Player elsewhere(*service, transport, 5000);
    // Same port as the first of the crowd but another host. It gets a session of its own, and the
    // places are counted per ip.
    elsewhere.address.ip = 0x0A000002;
    elsewhere.login();
    EXPECT_EQ(elsewhere.types().front(), t(T::Welcome));

    crowd[0]->send(ClientType::Goodbye);
    // The goodbye freed one place, so the same login that was passed over is now welcomed.
    crowd[3]->login();
    EXPECT_EQ(crowd[3]->types().front(), t(T::Welcome));
}

TEST_F(ServiceTest, WrongPasswordsMakeTheNextCheckWaitLongerButNeverForGood)
{
    createUser("ann", "right");
    Player guesser(*service, transport, 5000);
    for (int i = 0; i < 4; ++i) { // three free, the fourth starts the wait
        guesser.login("ann", "wrong");
        EXPECT_EQ(guesser.types(), std::vector<int>{t(T::WrongPassword)}) << i;
    }
    // The wait doubles with each further wrong password: 1000 ms after the fourth, 2000 after the
    // fifth, 4000 after the sixth. The clock stands still between an answer and the next try, so
    // the whole wait is still ahead when the login arrives.
    for (int64_t wait : {1000, 2000, 4000}) {
        SCOPED_TRACE(wait);
        const std::size_t acked = guesser.acks.size();
        guesser.login("ann", "wrong");
        EXPECT_TRUE(guesser.types().empty());
        // The login is acknowledged at once and kept by the service, so the player need not repeat
        // it; the tick after the wait brings the answer.
        EXPECT_EQ(guesser.acks.size(), acked + 1) << "taken, answered later";
        clock.advanceMs(wait - 1);
        service->tick();
        EXPECT_TRUE(guesser.types().empty());
        clock.advanceMs(1);
        service->tick();
        EXPECT_EQ(guesser.types(), std::vector<int>{t(T::WrongPassword)});
    }
    // The owner, from another address, is a first try: checked at once.
    Player owner(*service, transport, 5000);
    owner.address.ip = 0x0A000002;
    owner.login("ann", "right");
    EXPECT_EQ(firstOf(owner.types()), t(T::Welcome));
    // Which clears the account's count: the next wrong password from there is
    // answered at once, while the guesser's address still waits.
    Player typo(*service, transport, 5001);
    typo.address.ip = 0x0A000002;
    typo.login("ann", "typo");
    EXPECT_EQ(typo.types(), std::vector<int>{t(T::WrongPassword)});
    guesser.login("ann", "wrong");
    EXPECT_TRUE(guesser.types().empty());
}

TEST_F(ServiceTest, TheOwnerIsCheckedBeforeTheGuessesQueuedForTheAccount)
{
    createUser("ann", "right");
    Player first(*service, transport, 5000);
    // Three wrong passwords are free and the fourth starts the wait, as in the test before.
    for (int i = 0; i < 4; ++i) {
        first.login("ann", "wrong");
        first.messages();
    }
    // The guesser queues more attempts while the account waits; then its owner
    // comes from elsewhere, and its first try does not wait for the guesser's delay.
    std::vector<std::unique_ptr<Player>> queued;
    for (uint16_t port = 5001; port < 5006; ++port) {
        queued.push_back(std::make_unique<Player>(*service, transport, port));
        queued.back()->login("ann", "guess");
    }
    Player owner(*service, transport, 6000);
    owner.address.ip = 0x0A000002;
    owner.login("ann", "right");
    // The clock has not moved since the guesses were queued, so this answer cannot be the result
    // of a wait that ran out.
    EXPECT_EQ(firstOf(owner.types()), t(T::Welcome));
    for (auto& q : queued)
        EXPECT_TRUE(q->types().empty());
}

TEST_F(ServiceTest, AGuesserBehindTheOwnersAddressSlowsOnlyItself)
{
    QueuedWorker queue;
    service = std::make_unique<Service>(config, *store, clock, transport, queue, nullptr);
    createUser("bo", "pw");
    // Ten accounts spread the guesses, so that the count for the address grows much faster than
    // that of any one account.
    for (int i = 0; i < 10; ++i)
        createUser("user" + std::to_string(i), "secret");
    // Guesses at ten accounts from one address until it has many wrong ones.
    std::vector<std::unique_ptr<Player>> storm;
    for (uint16_t port = 6000; port < 6010; ++port)
        storm.push_back(std::make_unique<Player>(*service, transport, port));
    // Five rounds over ten players make fifty wrong passwords from one ip. Ports 6000 to 6009 map
    // to user0 to user9 by their last digit, and the clock gives each guess a second of its own.
    for (int round = 0; round < 5; ++round)
        for (auto& guesser : storm) {
            guesser->login("user" + std::to_string(guesser->address.port % 10), "guess");
            clock.advanceMs(1000);
            service->tick();
            queue.runAll();
        }
    // More guesses wait; the owner on the same address comes after them and is
    // checked first, at the next free hashing slot.
    for (auto& guesser : storm)
        guesser->login("user" + std::to_string(guesser->address.port % 10), "guess");
    Player bo(*service, transport, 5000);
    bo.login("bo", "pw");
    // First empties the jobs already handed out, then the tick gives the free slots to logins that
    // wait, and the second call runs those.
    queue.runAll();
    service->tick();
    queue.runAll();
    EXPECT_EQ(firstOf(bo.types()), t(T::Welcome));

    // A guesser naming a new account each time is a first try each time: from
    // an address with that many wrong passwords, one a second. The owner, who
    // got in from there, does not wait for that.
    for (int i = 0; i < 3; ++i)
        createUser("fresh" + std::to_string(i), "secret");
    clock.advanceMs(1000); // bo's was one
    std::vector<std::unique_ptr<Player>> spray;
    for (int i = 0; i < 3; ++i) {
        spray.push_back(std::make_unique<Player>(*service, transport, uint16_t(7000 + i)));
        spray.back()->login("fresh" + std::to_string(i), "guess");
    }
    queue.runAll();
    service->tick();
    queue.runAll();
    int answered = 0;
    // types() consumes what it reads, so a player adds one when its answer arrives and nothing in
    // the later count.
    for (auto& p : spray)
        answered += !p->types().empty();
    // Three first tries in the same second, but from an address with this record just one is
    // checked.
    EXPECT_EQ(answered, 1);
    bo.login("bo", "pw");
    queue.runAll();
    EXPECT_EQ(firstOf(bo.types()), t(T::Welcome));
    // Another second lets one more of the waiting guesses through, which makes two; the third
    // still waits.
    clock.advanceMs(1000);
    service->tick();
    queue.runAll();
    for (auto& p : spray)
        answered += !p->types().empty();
    EXPECT_EQ(answered, 2);
}

TEST_F(ServiceTest, GuessesGiveTheirPlaceOnAFullAddressToALogin)
{
    config.maxSessionsPerAddress = 3;
    service = std::make_unique<Service>(config, *store, clock, transport, worker, nullptr);
    service->setLibrary(makeLibrary(true));
    createUser("ann", "right");
    createUser("bo", "pw");
    std::vector<std::unique_ptr<Player>> guessers;
    for (uint16_t port = 6000; port < 6003; ++port) {
        guessers.push_back(std::make_unique<Player>(*service, transport, port));
        guessers.back()->login("ann", "guess");
        // A refused guess keeps its session, so after three of them the address is full.
        EXPECT_EQ(guessers.back()->types(), std::vector<int>{t(T::WrongPassword)});
    }
    EXPECT_EQ(service->sessionCount(), 3u);
    Player bo(*service, transport, 5000);
    bo.login("bo", "pw");
    EXPECT_EQ(firstOf(bo.types()), t(T::Welcome)) << "a refused guess made room";
    EXPECT_EQ(service->sessionCount(), 3u);

    // Listeners are not made room of.
    Player more(*service, transport, 5001);
    // This player and the next take the places of the two guesses that are left. From then on the
    // address holds bo, a registered listener and a player that was only welcomed.
    more.login();
    more.registerAs("cy", "pw");
    Player last(*service, transport, 5002);
    last.login();
    more.messages();
    last.messages();
    Player refused(*service, transport, 5003);
    // The password is right, but no refused guess is left to give way, so the login gets no
    // answer.
    refused.login("bo", "pw");
    EXPECT_TRUE(refused.types().empty());
}

TEST_F(ServiceTest, AGuessingStormLeavesTheHashingToOtherUsers)
{
    QueuedWorker queue;
    service = std::make_unique<Service>(config, *store, clock, transport, queue, nullptr);
    createUser("bo", "pw");
    for (int i = 0; i < 10; ++i)
        createUser("user" + std::to_string(i), "secret");
    // One address guesses at ten accounts at once from thirty ports.
    std::vector<std::unique_ptr<Player>> storm;
    // Ports 6000 to 6029 by their last digit make three guesses at each of the ten accounts.
    for (uint16_t port = 6000; port < 6030; ++port) {
        storm.push_back(std::make_unique<Player>(*service, transport, port));
        storm.back()->login("user" + std::to_string(port % 10), "guess");
    }
    // Thirty logins wait, yet at most two of them occupy the hashing at a time.
    EXPECT_LE(queue.jobs.size(), 2u);
    Player bo(*service, transport, 5000);
    bo.address.ip = 0x0A000003;
    bo.login("bo", "pw");
    // The password check is still in the queue, so there is an acknowledgement but no welcome yet.
    EXPECT_TRUE(bo.messages().empty());
    EXPECT_EQ(bo.acks, (std::vector<int32_t>{1})) << "taken at its first sending";
    queue.runAll();
    EXPECT_EQ(bo.types().front(), t(T::Welcome));
}

TEST_F(ServiceTest, TheScheduleStaysOneEventAhead)
{
    Player& p = newListener(5000, "hal");
    // Four requests bring two events: the one to play next and one ahead of it. The other two
    // bring nothing.
    p.send(ClientType::Ready);
    p.send(ClientType::Ready);
    p.send(ClientType::Ready);
    p.send(ClientType::Ready);
    EXPECT_EQ(p.types(), (std::vector<int>{t(T::ScheduleEvent), t(T::ScheduleEvent)}));
    // Starting an event makes room for one more, so the next Ready is answered again.
    p.sendShort(ClientType::TrackChosen, 1);
    p.messages();
    p.send(ClientType::Ready);
    EXPECT_EQ(p.types(), (std::vector<int>{t(T::ScheduleEvent)}));
}

TEST_F(ServiceTest, PaneEventsAndRecallsBringSpotsAndBanners)
{
    // Every second event is then a pane event.
    config.paneEvery = 2;
    service = std::make_unique<Service>(config, *store, clock, transport, worker, nullptr);
    service->setLibrary(makeLibrary(true));
    Player& p = newListener(5000, "ida");
    std::vector<int> kinds;
    for (int i = 0; i < 4; ++i) {
        p.send(ClientType::Ready);
        auto m = p.messages();
        // The first byte of a schedule event is its kind.
        kinds.push_back(m.at(0).payload[0]);
        p.sendShort(ClientType::TrackChosen, 1); // starts the event either way
        p.messages();
    }
    // Tracks (0) alternate with pane events, and these alternate between kinds 1 and 2.
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 0, 2}));

    // The argument is the number of the event being started. Event 2 was of kind 1 and brings a
    // spot; event 4, started below, was of kind 2 and brings a banner together with a spot.
    p.sendShort(ClientType::PaneEventStarted, 2);
    EXPECT_EQ(p.messages().at(0).payload,
              paneSpot("http://media:80/raved.cgi?spot=4", "http://media:80/liners/4.jpg").payload);
    p.sendShort(ClientType::PaneRecallStarted, 4);
    EXPECT_EQ(p.messages().at(0).payload,
              bannerSpot(5, "http://media:80/raved.cgi?spot=4", "http://media:80/banners/5.jpg",
                         "http://media:80/start.html?banner=5")
                  .payload);
    p.send(ClientType::BannerRequest);
    EXPECT_EQ(p.messages().at(0).payload,
              banner(30, 5, "http://media:80/banners/5.jpg", "http://media:80/start.html?banner=5")
                  .payload);
}

TEST_F(ServiceTest, RatingsAreStoredAsTheChangesThePlayerSends)
{
    Player& p = newListener(5000, "jo");
    const int32_t jo = store->userByName("jo")->id;
    // `had` tells whether the player believes it has rated the track already; `value` is then the
    // change to that rating, or else the first rating itself.
    auto rate = [&](int16_t track, int16_t had, int16_t value) {
        ByteWriter w;
        w.i16(track);
        w.i16(had);
        w.i16(value);
        p.send(ClientType::RateTrack, w.data());
    };
    // Steps build on each other: 7 is stored, then 7 - 3 = 4, and a change of 20 would make 24 and
    // is refused, which leaves 4. `stored` is what the store must hold after the step, empty when
    // there is no rating.
    struct Step
    {
        int16_t track, had, value;
        std::optional<int> stored;
    } steps[] = {
        {1, 0, 7, 7},
        {1, 1, -3, 4},
        {1, 1, 20, 4},           // would be 24: refused
        {2, 1, 2, std::nullopt}, // a change to a rating never given
        {2, 0, 11, std::nullopt},
        {99, 0, 5, std::nullopt},
    };
    for (const Step& s : steps) {
        rate(s.track, s.had, s.value);
        EXPECT_EQ(store->rating(jo, s.track), s.stored) << s.track << " " << s.value;
    }
    // The listeners' rating rides in the high four bits of the track table.
    p.send(ClientType::TuneStation, {'a', 'x', 'i', 's', 0, 0, 0, 0});
    auto info = p.messages().at(0).payload;
    // Offset of the first table row: code and id take 8 bytes, "Jazz" with its terminator 5, and 4
    // more precede the rows.
    const std::size_t table = 8 + 5 + 4;
    // Third byte of the row, after the 16-bit track id. The rating 4 is scaled to four bits as 4 *
    // 15 / 10 = 6, and the producer's 7 fills the low half.
    EXPECT_EQ(info[table + 2], (6 << 4) | 7); // 4 of 10 is 6 of 15

    ASSERT_TRUE(store->setRating(999, 1, 9)); // another listener
    p.sendShort(ClientType::TrackChosen, 1);
    auto chosen = p.messages();
    ASSERT_EQ(chosen.size(), 3u);
    const std::string headlines(chosen[2].payload.begin() + 4, chosen[2].payload.end());
    // The average of this player's 4 and the other listener's 9.
    EXPECT_NE(headlines.find("\nListeners rate it 6.5 of 10"), std::string::npos) << headlines;
}

TEST_F(ServiceTest, ReviewsWithinTheFormsLimitsAreStored)
{
    Player& p = newListener(5000, "kim");
    auto review = [&](int32_t track, int16_t rating, const std::string& subject,
                      const std::string& text) {
        ByteWriter w;
        w.i32(track);
        w.i16(rating);
        w.text(subject);
        w.text(text);
        p.send(ClientType::Review, w.data());
    };
    review(1, 5, "Lovely", "line one\nline two");
    // From here on each review breaks one rule: a rating of 0, a subject of 64 characters, a text
    // of 601, a track the library lacks, and a control character. The line break in the first one
    // is allowed.
    review(1, 0, "Bad rating", "x");
    review(1, 3, std::string(64, 's'), "subject too long");
    review(1, 3, "Long", std::string(601, 'r'));
    review(42, 3, "No such track", "x");
    review(1, 3, "Bell", "\a");
    auto reviews = *store->reviewsOfArtist(1);
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0].text, "line one\nline two");
    EXPECT_EQ(reviews[0].userName, "kim");
    EXPECT_EQ(p.types(), std::vector<int>{t(T::ServerText)});
}

TEST_F(ServiceTest, MyStationPublicationsAreNamedOncePerService)
{
    Player& leo = newListener(5000, "leo");
    Player& mia = newListener(5001, "mia");
    // Wire order of a publication: three texts, the number of tracks, then a 16-bit id and a
    // one-byte weight for each.
    auto publish = [](Player& p, const std::string& name,
                      std::vector<std::pair<int16_t, uint8_t>> tracks) {
        ByteWriter w;
        w.text(name);
        w.text("my comments");
        w.text("Jazz");
        w.i16(static_cast<int16_t>(tracks.size()));
        for (auto [id, weight] : tracks) {
            w.i16(id);
            w.u8(weight);
        }
        p.send(ClientType::MyStationInfo, w.data());
    };
    // The library has no track 77. It is left out and the rest is published, as the station
    // information further down shows with tracks 1 and 3.
    publish(leo, "Owl Hours", {{1, 9}, {77, 5}, {3, 3}});
    EXPECT_EQ(leo.types(), std::vector<int>{t(T::ServerText)});
    publish(leo, "Owl Hours", {{1, 9}, {3, 3}}); // an update says nothing
    EXPECT_TRUE(leo.messages().empty());

    // Names are compared without regard to case and belong to whoever published first; the refusal
    // names that user.
    publish(mia, "owl hours", {{2, 5}});
    auto taken = mia.messages();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].payload, stationTaken("leo").payload);
    // The library's station names are reserved in the same way: "JAZZ" clashes with the station
    // "Jazz".
    publish(mia, "JAZZ", {{2, 5}});
    EXPECT_EQ(mia.messages().at(0).payload, stationTaken("Velkari").payload);

    Bytes name(32, 0);
    std::string typed = "OWL HOURS";
    std::copy(typed.begin(), typed.end(), name.begin());
    mia.send(ClientType::OpenUserStation, name);
    auto info = mia.messages();
    ASSERT_EQ(info.size(), 1u);
    const int32_t pub = store->publicationByName("Owl Hours")->id;
    // User stations share the code "plik" and are told apart by the publication's id. The weights
    // 9 and 3 stand where a library station has the producer's rating.
    EXPECT_EQ(info[0].payload, stationInfo("plik", pub, "Owl Hours", 0,
                                           std::vector<TableTrack>{{1, 0, 9, 1}, {3, 0, 3, 1}})
                                   .payload);
    // Tuning back to it later goes by its id.
    ByteWriter tune;
    tune.bytes(std::string_view("plik"));
    tune.i32(pub);
    mia.send(ClientType::TuneStation, tune.data());
    EXPECT_EQ(mia.messages().at(0).payload, info[0].payload);

    // Publishing with no tracks withdraws the station, so opening it by name afterwards brings a
    // text and no station.
    publish(leo, "Owl Hours", {});
    EXPECT_FALSE(store->publicationByName("Owl Hours"));
    mia.send(ClientType::OpenUserStation, name);
    EXPECT_EQ(mia.types(), std::vector<int>{t(T::ServerText)});
}

TEST_F(ServiceTest, AStoreAcrossTheNetworkIsNeverWaitedOnAndEachPlayersOrderHolds)
{
    Player& leo = newListener(5000, "leo");
    const int32_t leoId = store->userByName("leo")->id;
    ASSERT_TRUE(store->publish(leoId, "Owl Hours", "Jazz", "", {{1, 9}}));
    DeferredWorker storeWorker;
    // Set only after the listener has registered; from here on the service's store work waits for
    // runAll().
    service->setStoreWorker(&storeWorker);

    // A station by name needs the store: the answer waits for it, and the Ready that
    // follows is acknowledged at once but answered only after it, in order.
    Bytes name(32, 0);
    const std::string typed = "owl hours";
    std::copy(typed.begin(), typed.end(), name.begin());
    leo.send(ClientType::OpenUserStation, name);
    leo.send(ClientType::Ready);
    EXPECT_TRUE(leo.messages().empty()) << "nothing answered before the store has";
    EXPECT_EQ(leo.acks.back(), leo.lastSeq()) << "the Ready itself is acknowledged";
    // A single job, the lookup of the name. The Ready is held back by the service and does not go
    // to the worker.
    ASSERT_EQ(storeWorker.jobs.size(), 1u);
    // Finishing the lookup sends the station and then lets the held Ready be handled, in the order
    // in which they were sent.
    storeWorker.runAll();
    EXPECT_EQ(leo.types(), (std::vector<int>{t(T::StationInfo), t(T::ScheduleEvent)}));

    // Reports are queued for the store's own thread, not written by the loop.
    const int chosenBefore = store->counts()->chosen;
    leo.sendShort(ClientType::TrackChosen, 1);
    EXPECT_EQ(store->counts()->chosen, chosenBefore);
    EXPECT_FALSE(leo.messages().empty()) << "the stream address does not wait for the report";
    storeWorker.runAll();
    EXPECT_EQ(store->counts()->chosen, chosenBefore + 1);
}

TEST_F(ServiceTest, ReportsAreStoredAsOftenAsAPlayerSendsThemAndNoMore)
{
    Player& p = newListener(5000, "rex");
    Bytes review;
    {
        ByteWriter w;
        w.i32(1);
        w.i16(4);
        w.text("Fine");
        w.text("A fine record");
        review = w.take();
    }
    // A report sent far more often than a real player would, and how many rows of the table it may
    // leave.
    struct Flood
    {
        const char* table;
        ClientType type;
        Bytes payload;
        int64_t stored; // of twenty sent
    } floods[] = {
        {"plays", ClientType::TrackChosen, shortPayload(1), 0}, // no schedule event asked
        {"artist_visits", ClientType::ArtistInfo, shortPayload(1), 1},
        {"banner_clicks", ClientType::BannerClicked, shortPayload(5), 0}, // none shown
        {"usage", ClientType::StationUsage, {'a', 'x', 'i', 's', 12, 0, 0, 0}, 1},
        {"reviews", ClientType::Review, review, 1},
    };
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.table);
        // Counted as a difference, because earlier rounds may have left rows in the same table.
        const int64_t before = rowsOf(dir.path() / "db", f.table);
        for (int i = 0; i < 20; ++i) {
            p.send(f.type, f.payload);
            p.sendShort(ClientType::TrackChosen, 1); // no event: allows no more
        }
        p.messages();
        EXPECT_EQ(rowsOf(dir.path() / "db", f.table) - before, f.stored);
    }
    // What a real player does: a track per schedule event, a played report and
    // an artist visit for it, a click on a banner it was shown.
    const int64_t plays = rowsOf(dir.path() / "db", "plays");
    const int64_t visits = rowsOf(dir.path() / "db", "artist_visits");
    for (int i = 0; i < 3; ++i) {
        // Each round asks for an event and starts it, which is what permits one chosen track, one
        // played report and one artist visit more.
        p.send(ClientType::Ready);
        p.sendShort(ClientType::TrackChosen, 1);
        ByteWriter played;
        played.i16(1);
        played.bytes(std::span<const uint8_t>(Bytes{'a', 'x', 'i', 's'}));
        p.send(ClientType::TrackPlayed, played.data());
        p.sendShort(ClientType::ArtistInfo, 1);
    }
    p.send(ClientType::BannerRequest);
    p.sendShort(ClientType::BannerClicked, 5);
    // The banner was shown once, so the second click is not stored.
    p.sendShort(ClientType::BannerClicked, 5);
    // Three rounds of one row for the chosen track and one for the played track.
    EXPECT_EQ(rowsOf(dir.path() / "db", "plays") - plays, 6); // chosen and played
    EXPECT_EQ(rowsOf(dir.path() / "db", "artist_visits") - visits, 3);
    EXPECT_EQ(rowsOf(dir.path() / "db", "banner_clicks"), 1);
}

TEST_F(ServiceTest, NewAccountsFromOneAddressWaitLongerAndLonger)
{
    std::vector<std::unique_ptr<Player>> sign;
    // The port follows from the number of players so far, so all have sessions of their own; only
    // the ip given decides whose count a registration falls under.
    auto registerFrom = [&](uint32_t ip, const std::string& name) -> Player& {
        sign.push_back(std::make_unique<Player>(*service, transport, uint16_t(5000 + sign.size())));
        Player& p = *sign.back();
        p.address.ip = ip;
        p.login();
        p.messages();
        p.registerAs(name, "pw");
        return p;
    };
    for (int i = 0; i < 3; ++i) // three at once
        EXPECT_EQ(firstOf(registerFrom(0x0A000001, "n" + std::to_string(i)).types()),
                  t(T::AccountAccepted));
    // Three registrations are free, then the wait doubles: 5, 10 and 20 seconds. The clock has not
    // moved since the last account was accepted, so the full wait applies and a millisecond less
    // is not enough.
    for (int64_t wait : {5000, 10000, 20000}) {
        SCOPED_TRACE(wait);
        Player& p = registerFrom(0x0A000001, "w" + std::to_string(wait));
        EXPECT_TRUE(p.types().empty());
        clock.advanceMs(wait - 1);
        service->tick();
        EXPECT_TRUE(p.types().empty());
        // Meanwhile another address registers at once.
        EXPECT_EQ(
            firstOf(registerFrom(0x0A000002 + uint32_t(wait), "o" + std::to_string(wait)).types()),
            t(T::AccountAccepted));
        clock.advanceMs(1);
        service->tick();
        EXPECT_EQ(firstOf(p.types()), t(T::AccountAccepted));
    }
}

TEST_F(ServiceTest, NewAccountsNeverTakeEveryHashingThread)
{
    QueuedWorker queue;
    service = std::make_unique<Service>(config, *store, clock, transport, queue, nullptr);
    service->setLibrary(makeLibrary(true));
    createUser("bo", "pw");
    std::vector<std::unique_ptr<Player>> sign;
    for (uint32_t i = 0; i < 6; ++i) { // from six addresses: no address waits
        sign.push_back(std::make_unique<Player>(*service, transport, 5000));
        sign.back()->address.ip = 0x0A000001 + i;
        sign.back()->login();
        sign.back()->registerAs("new" + std::to_string(i), "pw");
    }
    // The logins carry no name and need no hashing, so the one job is a registration; the other
    // five wait in the service.
    EXPECT_EQ(queue.jobs.size(), 1u) << "one new password hashed at a time";
    Player bo(*service, transport, 5000);
    bo.login("bo", "pw");
    EXPECT_EQ(queue.jobs.size(), 2u) << "the login has its thread";
    queue.runAll();
    EXPECT_EQ(firstOf(bo.types()), t(T::Welcome));
    // New passwords are hashed one at a time, so the waiting registrations need several turns of
    // tick and run.
    for (int round = 0; round < 6; ++round) {
        service->tick();
        queue.runAll();
    }
    for (auto& p : sign)
        EXPECT_NE(p->types(), std::vector<int>{}) << "every registration is answered in turn";
}

TEST_F(ServiceTest, FramesBehindAStoreReadAreHeldUpToABoundThenLeftForThePlayerToRepeat)
{
    Player& leo = newListener(5000, "leo");
    DeferredWorker storeWorker;
    service->setStoreWorker(&storeWorker);
    Bytes name(32, 0);
    name[0] = 'x';
    // The lookup stays with the worker, and until it is finished the player's later frames must
    // wait behind it to keep their order.
    leo.send(ClientType::OpenUserStation, name); // a read goes out
    leo.messages();
    const std::size_t acked = leo.acks.size();
    for (int i = 0; i < 100; ++i)
        leo.send(ClientType::KeepAlive, {1, 2, 3, 4});
    leo.messages();
    // Of a hundred frames 64 are held and acknowledged. The other 36 get no acknowledgement, so
    // the player still has them to send again.
    EXPECT_EQ(leo.acks.size() - acked, 64u) << "held frames are acknowledged up to the bound";
    // Acknowledged numbers run without a gap, so the first one refused follows the last one
    // acknowledged.
    const int32_t firstRefused = leo.acks.back() + 1;
    storeWorker.runAll();
    // The player repeats the first one not acknowledged: now it is taken.
    leo.sendNumbered(ClientType::KeepAlive, firstRefused, {1, 2, 3, 4});
    leo.messages();
    EXPECT_EQ(leo.acks.back(), firstRefused);
}

TEST_F(ServiceTest, AnAddressThatNeverAnswersGetsLessThanTheLoginWas)
{
    createUser("ann", "right");
    // A login with another's address as its source: that address never answers.
    Player forged(*service, transport, 5000);
    forged.address.ip = 0x0A000009;
    const std::size_t before = transport.sent.size();
    // The password is right, so the service has a full answer ready, list and station included,
    // and must not send it all to an address that has yet to reply.
    forged.login("ann", "right");
    // Header, connection fields, password, name, station code and the last two fields: 71 bytes,
    // the size of the datagram login() builds.
    const std::size_t loginBytes = 5 + 4 + 4 + 16 + 32 + 4 + 4 + 2;
    // At most 120 steps of half a second, so the loop ends even if the session stayed.
    for (int i = 0; i < 120 && service->sessionCount() > 0; ++i) {
        clock.advanceMs(500);
        service->tick();
    }
    EXPECT_EQ(service->sessionCount(), 0u) << "the session ends once its welcome is lost";
    std::size_t bytes = 0;
    // Everything sent to that address counts, acknowledgements and resent copies included.
    for (std::size_t i = before; i < transport.sent.size(); ++i)
        if (transport.sent[i].first == forged.address)
            bytes += transport.sent[i].second.size();
    EXPECT_LE(bytes, loginBytes);
    // The first sending and four repeats of the welcome. Nothing else goes out, because the list
    // and the station wait for an acknowledgement. A player that is still heard from gets a sixth,
    // as the test on resending shows.
    EXPECT_EQ(forged.types(false), std::vector<int>(5, t(T::Welcome)));

    // A player that answers gets the rest at its first acknowledgement.
    Player real(*service, transport, 5001);
    real.login("ann", "right");
    EXPECT_EQ(real.types(),
              (std::vector<int>{t(T::Welcome), t(T::StationList), t(T::StationInfo)}));
}

TEST_F(ServiceTest, APlayerThatTakesNothingIsAnsweredOnlyUpToTheBound)
{
    config.maxPendingPerSession = 6;
    service = std::make_unique<Service>(config, *store, clock, transport, worker, nullptr);
    service->setLibrary(makeLibrary(true));
    Player& p = newListener(5000, "una");
    // Banner requests, never acknowledging what comes back.
    const std::size_t acked = p.acks.size();
    for (int i = 0; i < 20; ++i)
        p.send(ClientType::BannerRequest);
    // Reading without acknowledging keeps all the banners pending; the acknowledgements of our own
    // requests are still collected.
    const auto banners = p.messages(false);
    EXPECT_EQ(banners.size(), 6u) << "answered until six of ours wait";
    // Six requests are taken and fourteen get neither answer nor acknowledgement.
    EXPECT_EQ(p.acks.size() - acked, 6u) << "the rest left for the player to repeat";
    // Once it takes them, its repeat is answered.
    for (const auto& m : banners)
        service->receive(p.address, ackDatagram(m.seq));
    // The number after the last one acknowledged is the next the service accepts; send() would be
    // fourteen ahead of it.
    p.sendNumbered(ClientType::BannerRequest, p.acks.back() + 1, {});
    EXPECT_EQ(p.types(), std::vector<int>{t(T::Banner)});
}

TEST_F(ServiceTest, AnHttpsWebSideGetsHttpsAddresses)
{
    // Changes the scheme of the stream and page addresses; the cover path has none and stays as it
    // is.
    config.https = true;
    service = std::make_unique<Service>(config, *store, clock, transport, worker, nullptr);
    service->setLibrary(makeLibrary(true));
    Player& p = newListener(5000, "vic");
    p.send(ClientType::Ready);
    p.messages();
    p.sendShort(ClientType::TrackChosen, 1);
    const auto m = p.messages();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[0].payload, playStream(1, "https://media:80/raved.cgi?track=1").payload);
    TrackDetails d;
    d.trackId = 1;
    d.albumId = 3;
    d.artistId = 1;
    d.title = "One";
    d.album = "Disc";
    d.artist = "Ann";
    d.coverPath = "media:80/covers/1.jpg"; // the player puts the scheme back
    d.artistPage = "https://media:80/start.html?artist=1";
    EXPECT_EQ(m[1].payload, trackInfo(d).payload);
}

TEST_F(ServiceTest, StationsThatAreGoneAreReportedRemoved)
{
    Player& p = newListener(5000, "ned");
    p.send(ClientType::TuneStation, {'g', 'o', 'n', 'e', 0, 0, 0, 0});
    // A code the library lacks is answered with the same code and an id of 0, and with no station
    // information.
    EXPECT_EQ(p.messages().at(0).payload, stationRemoved("gone", 0).payload);
    p.send(ClientType::TuneStation, {'n', 'o', 'v', 'a', 0, 0, 0, 0});
    EXPECT_EQ(p.types(), std::vector<int>{t(T::StationInfo)});

    // The library loses the station this player listens to.
    service->setLibrary(makeLibrary(false));
    auto m = p.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].payload, stationRemoved("nova", 0).payload);
    EXPECT_EQ(m[1].type, t(T::StationInfo));
    EXPECT_EQ(std::string(m[1].payload.begin(), m[1].payload.begin() + 4), "axis");

    // A player that comes back asking for it hears the same, then gets the first station.
    Player q(*service, transport, 5001);
    q.login();
    q.registerAs("ola", "pw");
    q.messages();
    Player r(*service, transport, 5002);
    // Logs in to the account just registered, from another port, and names a station that is gone
    // as the one it was listening to.
    r.login("ola", "pw", "nova");
    EXPECT_EQ(r.types(), (std::vector<int>{t(T::Welcome), t(T::StationList), t(T::StationRemoved),
                                           t(T::StationInfo)}));

    // A station that appears is announced with a new list.
    service->setLibrary(makeLibrary(true));
    // Just the new list: the player stays on axis and is not moved back to nova.
    EXPECT_EQ(p.types(), std::vector<int>{t(T::StationList)});
}

TEST_F(ServiceTest, AChosenTrackThatWentAwayIsReplaced)
{
    Player& p = newListener(5000, "pam");
    p.sendShort(ClientType::TrackChosen, 77);
    auto m = p.messages();
    ASSERT_EQ(m.size(), 3u);
    // All three usual messages come, though track 77 does not exist. The test leaves open which
    // track replaces it and checks only that the stream address names one.
    EXPECT_EQ(m[0].type, t(T::PlayStream));
    EXPECT_NE(std::string(m[0].payload.begin() + 4, m[0].payload.end()).find("raved.cgi?track="),
              std::string::npos);
}

TEST_F(ServiceTest, ShutdownTellsListeningPlayersWhetherToComeBack)
{
    Player& p = newListener(5000, "quin");
    Player idle(*service, transport, 5001);
    idle.login();
    idle.messages();
    service->shutdown(Service::Stop::Restart);
    auto m = p.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, t(T::ServerText));
    ASSERT_FALSE(m[0].payload.empty());
    // The first byte is the kind of text and the text itself follows it.
    EXPECT_EQ(m[0].payload[0], 4);
    EXPECT_NE(std::string(m[0].payload.begin() + 1, m[0].payload.end()).find("restarting"),
              std::string::npos);
    // A player that was welcomed but has no account is told nothing, neither now nor at the
    // farewell.
    EXPECT_TRUE(idle.messages().empty());

    service->shutdown(Service::Stop::Farewell);
    EXPECT_EQ(p.types(), std::vector<int>{t(T::ForceDisconnect)});
    EXPECT_TRUE(idle.messages().empty());
}

TEST_F(ServiceTest, EveryStationOfALargeLibraryIsListed)
{
    for (int count : {1000, 5000}) {
        SCOPED_TRACE(count);
        auto lib = makeLibrary(false);
        // One fewer than `count`, because axis is already in the library.
        for (int i = 0; i < count - 1; ++i) {
            std::string code = std::to_string(i);
            // Pads the number to the four characters of a station code, so 7 becomes "0007". This
            // works for numbers of up to four digits.
            code.insert(0, 4 - code.size(), '0');
            lib->stations.push_back(
                {code, "Station number " + std::to_string(i) + " of many", "", 0, {1}});
        }
        service->setLibrary(lib);
        Player& p =
            newListener(static_cast<uint16_t>(6000 + count / 1000), "many" + std::to_string(count));
        p.send(ClientType::Ready);
        p.messages();
        // A fresh login, and every list it brings.
        Player again(*service, transport, static_cast<uint16_t>(7000 + count / 1000));
        again.login();
        again.messages();
        again.existing("many" + std::to_string(count), "pw");
        std::set<std::string> codes;
        int lists = 0;
        for (const auto& m : again.messages()) {
            if (m.type != t(T::StationList))
                continue;
            ++lists;
            // The payload may have up to 8192 bytes, and the frame's header adds five. A longer
            // list has to be split over several messages.
            ASSERT_LE(m.payload.size() + 5, std::size_t(8192 + 5));
            ByteReader in(m.payload);
            // A list holds its number of stations, then for each a four-byte code and a name that
            // ends in a zero byte, which the inner loop skips.
            const int16_t n = in.i16();
            for (int16_t i = 0; i < n; ++i) {
                std::string code(4, '\0');
                for (char& c : code)
                    c = static_cast<char>(in.u8());
                codes.insert(code);
                while (in.u8() != 0) {
                }
            }
            EXPECT_FALSE(in.failed());
        }
        // The set drops duplicates, so the sizes match only if every station was listed.
        EXPECT_EQ(codes.size(), static_cast<std::size_t>(count));
        EXPECT_TRUE(codes.count("axis"));
        // First and last of the generated codes: with 1000 stations i runs to 998, with 5000 to
        // 4998.
        EXPECT_TRUE(codes.count("0000") && codes.count(count == 1000 ? "0998" : "4998"));
        // Integer division: at least 4 messages for 1000 stations and 17 for 5000, so the
        // splitting is really exercised.
        EXPECT_GT(lists, count / 300);
    }
}

TEST(FormText, AllowsWhatThePlayersFormsAllow)
{
    EXPECT_TRUE(allowedFormText("Ann Lee, 2nd (the best)! $=+*'\"@_?-.\n"));
    // Of the control characters the line feed passes above, while carriage return and tab do not.
    // The last entry ends in a Latin-1 letter outside ASCII.
    for (const char* bad : {"a:b", "a;b", "a/b", "a&b", "a<b", "a\rb", "a\tb", "caf\xE9"})
        EXPECT_FALSE(allowedFormText(bad)) << bad;
}

// The conversation on a PostgreSQL store that restarts or goes away: a player
// with an account is never told it has none.
class ServiceOnPostgresTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp() also keeps the test body from running, so nothing below is needed on
        // a machine without the cluster.
        if (!postgresCluster())
            GTEST_SKIP() << "needs the test PostgreSQL cluster (scripts/test-services)";
        ServiceTest::SetUp();
        database = std::make_unique<PostgresDatabase>();
        std::string error;
        // The service refers to the store, so it has to go before the assignment below destroys
        // the old one.
        service.reset();
        store = Store::open(database->url(), error);
        ASSERT_TRUE(store) << error;
        service = std::make_unique<Service>(
            config, *store, clock, transport, worker,
            [this](const std::string& line) { logLines.push_back(line); });
        service->setLibrary(makeLibrary(true));
        // Must come after the new store is open; an account created earlier would be in the file
        // store.
        createUser("una", "pw");
    }
    // Ticks the service through `seconds` of its clock.
    void wait(int seconds)
    {
        // Ten steps of 100 ms for each second, so that waits and repeated tries come due near
        // their own time and not all in one jump.
        for (int i = 0; i < seconds * 10; ++i) {
            clock.advanceMs(100);
            service->tick();
        }
    }
    std::unique_ptr<PostgresDatabase> database;
};

TEST_F(ServiceOnPostgresTest, ALoginAfterADatabaseRestartIsWelcomed)
{
    for (uint16_t port = 6000; port < 6003; ++port) {
        // Cuts the connections the store holds, so the login right after it meets dead ones. It
        // has to be welcomed without a tick or a second try by the player.
        database->closeConnections();
        Player p(*service, transport, port);
        p.login("una", "pw");
        const auto types = p.types();
        ASSERT_FALSE(types.empty()) << port;
        EXPECT_EQ(types[0], t(T::Welcome)) << port;
    }
}

TEST_F(ServiceOnPostgresTest, WhileTheStoreCannotAnswerAccountsAreNeitherUnknownNorTaken)
{
    // From here on no query can succeed, while the service itself keeps running.
    database->remove();
    // A login stays unanswered: the player sends it again by itself.
    {
        Player p(*service, transport, 7000);
        p.login("una", "pw");
        wait(3);
        EXPECT_EQ(p.types(), std::vector<int>{});
        // No acknowledgement either: it would end the player's repeats, and a refusal would claim
        // that the account does not exist.
        EXPECT_EQ(p.acks, std::vector<int32_t>{});
        p.login("una", "pw"); // the player's next try, answered alike
        EXPECT_EQ(p.types(), std::vector<int>{});
        EXPECT_EQ(p.acks, std::vector<int32_t>{});
    }
    // Account requests after the welcome are asked again for a while (a restart is
    // over by then); then the player is told to log in again, as after a restart.
    const std::function<void(Player&)> requests[] = {
        [](Player& p) { p.existing("una", "pw"); },
        [](Player& p) { p.registerAs("newcomer", "pw"); },
    };
    uint16_t port = 7001;
    for (const auto& request : requests) {
        Player p(*service, transport, port++);
        // A login without a name is welcomed even now; only the account request that follows has
        // to wait for the store.
        p.login();
        p.messages();
        request(p);
        std::vector<std::pair<int, Received>> told; // second, message
        for (int second = 1; second <= 20; ++second) {
            wait(1);
            // Reading acknowledges the message, so resent copies cannot raise the count checked
            // below.
            for (const Received& r : p.messages())
                told.emplace_back(second, r);
        }
        ASSERT_EQ(told.size(), 1u) << port;
        // The service keeps trying for at least 15 seconds before it gives up, and by the
        // twentieth it must have told the player.
        EXPECT_GE(told[0].first, 15) << port;
        EXPECT_EQ(told[0].second.type, t(T::ServerText)) << port;
        EXPECT_EQ(told[0].second.payload.at(0), static_cast<uint8_t>(TextKind::Restarting)) << port;
    }
}

} // namespace
} // namespace velkari::server
