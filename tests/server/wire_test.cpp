/*
 * Pins the byte layout of the datagrams between server and player, in both directions. For server
 * messages, the builders' payloads are compared with hand-written bytes, pushed past their size
 * limits, and then fed to the player's own ParseServerMessage. For client requests, the server's
 * parse functions get hand-built payloads, whole and damaged, and then payloads framed by the
 * player's own message classes. The hand-written bytes catch a change made on both sides at once,
 * which a round trip alone would let through. Builders and parsers deal in payloads without the
 * header; only the framing test and payloadOf touch the type byte and sequence number.
 */
#include "protocol/accountmessages.h"
#include "protocol/bannermessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/messagefactory.h"
#include "protocol/requests.h"
#include "protocol/stationmessages.h"
#include "protocol/trackmessages.h"
#include "wire.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velkari::server {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes from a list of pieces: numbers are single bytes, strings their characters
// (a "\0" inside a piece is written out).
struct Piece
{
    // Keeps the low eight bits, so 0xFF and -1 give the same byte. A character literal such as 'a'
    // lands here too, and a literal 0 prefers this exact int match over a null pointer.
    Piece(int b) : bytes{static_cast<uint8_t>(b)} {}
    // Stops at the first zero and adds no terminator, which suits four-letter station codes and
    // texts that run to the end of the payload. Use z() where the wire format has a terminator.
    Piece(const char* s) : bytes(s, s + std::char_traits<char>::length(s)) {}
    // Copies by size rather than up to a zero, so the terminator that z() appends survives.
    Piece(std::string s) : bytes(s.begin(), s.end()) {}
    Bytes bytes;
};
Bytes cat(std::initializer_list<Piece> pieces)
{
    Bytes out;
    for (const Piece& p : pieces)
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    return out;
}
// Must return a std::string: as a const char* the added zero would be lost again when Piece
// measures the length.
std::string z(const char* s)
{
    return std::string(s) + '\0';
}

// The type is held as a plain number and not as the enumerator, so renumbering the enum makes the
// test fail instead of silently changing the protocol.
struct GoldenCase
{
    const char* name;
    Outgoing message;
    int type;
    Bytes payload;
};

TEST(ServerMessages, AreWrittenByteForByte)
{
    // In the packed table the second and third values share one byte, high and low half: 12 and 5
    // become 0xC5, 0 and 15 become 0x0F. With a 16-bit id before it and a 16-bit value after it, a
    // record takes five bytes.
    const TableTrack tracks[] = {{7, 12, 5, 3}, {-2, 0, 15, 0}};
    TrackDetails details;
    // Ids above 255 show the byte order and the field width: 0x0102 goes out as 2, 1, 0, 0 and the
    // artist's 300 (0x012C) as 0x2C, 1, 0, 0, while the album id between them takes only two
    // bytes.
    details.trackId = 0x0102;
    details.albumId = 9;
    details.artistId = 300;
    details.title = "Song";
    details.album = "Disc";
    details.artist = "Band";
    details.coverPath = "h:1/covers/258.jpg";
    details.artistPage = "";
    // "ab" is shorter than the four-byte code field and must be padded with zeros, or the name
    // after it would start two bytes early.
    const StationEntry list[] = {{"axis", "Jazz"}, {"ab", "Two"}};

    // Numbers are little-endian. Texts followed by another field carry a terminator, while server
    // text and headlines end with the payload and have none. Messages without content, such as
    // force disconnect, expect an empty payload.
    const GoldenCase cases[] = {
        {"echo", echoRequest(1, -1), 2, cat({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"welcome", welcome(0x01020304), 3, cat({4, 3, 2, 1})},
        {"force disconnect", forceDisconnect(), 6, {}},
        {"station info", stationInfo("axis", 0, "Jazz", 3, tracks), 7,
         cat({"axis", 0, 0,    0, 0, z("Jazz"), 2,    0,    3, 0,
              7,      0, 0xC5, 3, 0, 0xFE,      0xFF, 0x0F, 0, 0})},
        {"user station info", stationInfo("plik", 258, "Mine", 0, {}), 7,
         cat({"plik", 2, 1, 0, 0, z("Mine"), 0, 0, 0, 0})},
        {"one-time text", serverText(TextKind::OneTime, "Hi there"), 8, cat({2, "Hi there"})},
        {"notice text", serverText(TextKind::Notice, "N"), 8, cat({1, "N"})},
        {"play stream", playStream(5, "http://h/raved.cgi?track=5"), 9,
         cat({5, 0, 0, 0, z("http://h/raved.cgi?track=5")})},
        {"track info", trackInfo(details), 10,
         cat({2, 1, 0, 0, 9, 0, 0x2C, 1, 0, 0, z("Song"), z("Disc"), z("Band"),
              z("h:1/covers/258.jpg"), z("")})},
        {"station removed", stationRemoved("ab", -1), 11,
         cat({'a', 'b', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"station list", stationList(list), 12,
         cat({2, 0, "axis", z("Jazz"), 'a', 'b', 0, 0, z("Two")})},
        {"wrong password", wrongPassword(), 13, {}},
        {"account accepted, new", accountAccepted(true, 42), 14, cat({1, 0, 42, 0, 0, 0})},
        {"account accepted, back", accountAccepted(false, 42), 14, cat({0, 0, 42, 0, 0, 0})},
        {"registration error", registrationError(RegistrationReason::NobodyByThatName), 15,
         cat({4, 0})},
        {"headlines", trackHeadlines(7, "one\ntwo"), 16, cat({7, 0, 0, 0, "one\ntwo"})},
        {"schedule", scheduleEvent(EventKind::PaneRecall, 0x10000), 17, cat({2, 0, 0, 0, 1, 0})},
        {"pane spot", paneSpot("s", "p"), 18, cat({0, 0, z("s"), z("p")})},
        {"banner", banner(30, 4, "i", "l"), 19, cat({30, 0, 4, 0, z("i"), z("l")})},
        {"banner spot", bannerSpot(4, "s", "i", "l"), 20, cat({4, 0, z("s"), z("i"), z("l")})},
        {"new version", newVersion(true, "u"), 21, cat({1, 0, z("u")})},
        {"outdated", newVersion(false, "u"), 21, cat({0, 0, z("u")})},
        {"station taken", stationTaken("bob"), 22, cat({z("bob")})},
    };
    for (const GoldenCase& c : cases) {
        // Adds the case name to a failure, since all cases share the same two EXPECT lines.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.message.type), c.type);
        EXPECT_EQ(c.message.payload, c.payload);
    }
}

TEST(ServerMessages, FramingAndAcknowledgement)
{
    // A frame is one type byte, a 32-bit little-endian sequence number, then the payload, so the
    // header is five bytes long.
    EXPECT_EQ(frameDatagram(welcome(1), 0x0A0B0C0D), cat({3, 0x0D, 0x0C, 0x0B, 0x0A, 1, 0, 0, 0}));
    // An acknowledgement is a frame of type 0 with no payload, carrying the acknowledged number;
    // -2 becomes 0xFE, 0xFF, 0xFF, 0xFF.
    EXPECT_EQ(ackDatagram(-2), cat({0, 0xFE, 0xFF, 0xFF, 0xFF}));
    // One byte less than the five-byte header, so there is no complete sequence number to read and
    // the frame is refused.
    const Bytes short4 = {1, 2, 3, 4};
    EXPECT_FALSE(parseFrame(short4));
    // 0x83 is 131 unsigned and 131 - 256 = -125 as a signed byte.
    const Bytes d = cat({0x83, 1, 0, 0, 0, 'x'});
    auto f = parseFrame(d);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, -125); // read signed, as the player does
    EXPECT_EQ(f->seq, 1);
    EXPECT_EQ(f->payload.size(), 1u);
}

// The player reads at most 32 name characters and then the counts; a longer name
// would make it take the counts from inside the name.
TEST(ServerMessages, LongNamesAndTablesAreCutToWhatThePlayerReads)
{
    const std::string longName(40, 'n');
    std::vector<TableTrack> many(300, TableTrack{1, 1, 1, 1});
    Outgoing info = stationInfo("abcd", 0, longName, 0, many);
    // 8 bytes of code and user station id, 33 for the cut name with its terminator, 4 for the two
    // 16-bit counts, then 256 of the 300 tracks at 5 bytes each. It is an ASSERT because the lines
    // below index into the payload.
    ASSERT_EQ(info.payload.size(), 8 + 33 + 4 + 256 * 5u);
    EXPECT_EQ(info.payload[8 + 32], 0);
    EXPECT_EQ(info.payload[8 + 33], 0); // count 256, low byte
    EXPECT_EQ(info.payload[8 + 34], 1);

    // A zero inside a text would end it early on the player's side.
    EXPECT_EQ(playStream(1, std::string("ab\0cd", 5)).payload, cat({1, 0, 0, 0, z("ab")}));

    std::vector<StationEntry> stations(400, StationEntry{"abcd", std::string(32, 's')});
    // Receives how many stations were written, which lets a caller see that a list was shortened;
    // here it must agree with the count in the payload.
    std::size_t fitted = 0;
    Outgoing list = stationList(stations, &fitted);
    EXPECT_LE(kHeaderSize + list.payload.size(), kPlayerDatagram);
    const int count = list.payload[0] | list.payload[1] << 8;
    // A record is 4 code bytes plus a 32-character name and its terminator, 37 in all. With 221
    // records the payload is 2 + 221 * 37 = 8179 bytes, and one more would pass the datagram
    // limit.
    EXPECT_EQ(list.payload.size(), 2 + static_cast<std::size_t>(count) * 37);
    EXPECT_EQ(fitted, static_cast<std::size_t>(count));
    EXPECT_EQ(count, 221); // whole records only
}

TEST(ServerMessages, NoMessageIsLongerThanThePlayerReceives)
{
    // Longer than a whole datagram by itself, so every message below that carries it has to be
    // shortened.
    const std::string huge(20000, 'x');
    TrackDetails details;
    details.title = huge;
    details.album = "Short album";
    details.artist = huge;
    details.coverPath = huge;
    details.artistPage = huge;
    // Names are cut to 32 characters in a list, so the number of stations must bring it over the
    // limit: 300 * 37 is 11100 bytes.
    const std::vector<StationEntry> stations(300, StationEntry{"abcd", huge});
    const struct
    {
        const char* name;
        Outgoing message;
    } cases[] = {
        {"server text", serverText(TextKind::Notice, huge)},
        {"headlines", trackHeadlines(1, huge)},
        {"track info", trackInfo(details)},
        {"play stream", playStream(1, huge)},
        {"station list", stationList(stations)},
        {"pane spot", paneSpot(huge, huge)},
        {"banner", banner(20, 1, huge, huge)},
        {"banner spot", bannerSpot(1, huge, huge, huge)},
        {"new version", newVersion(true, huge)},
        {"station taken", stationTaken(huge)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The upper and lower bounds work together: the message must fit, yet use nearly all the
        // room. The 64 bytes of slack leave space for a station list, which can end up to 36 bytes
        // short because it drops whole records.
        EXPECT_LE(kHeaderSize + c.message.payload.size(), kPlayerDatagram);
        EXPECT_GT(kHeaderSize + c.message.payload.size(),
                  kPlayerDatagram - 64); // not cut to nothing
        // Still well formed: every text keeps its terminator.
        auto parsed = ParseServerMessage(static_cast<int>(c.message.type), c.message.payload);
        // A fatal check, as the next line dereferences the pointer.
        ASSERT_NE(parsed, nullptr);
        EXPECT_TRUE(parsed->parseNotices().empty());
    }
    // A short text of a long message stays whole.
    auto parsed = ParseServerMessage(10, trackInfo(details).payload);
    auto* info = dynamic_cast<CTrackInfoMsg*>(parsed.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->album, "Short album");
    // The two oversized texts end up equally long, so the shortage is shared between them and does
    // not fall on whichever is written last.
    EXPECT_EQ(info->title.size(), info->artist.size());
}

// Builds a login payload by hand, field by field, without the player's CLoginMsg, so the parser is
// checked against the layout itself. The total is 66 bytes: 4 + 4 + 16 + 32 + 4 + 4 + 2. The code
// may have at most four characters, because it is copied into a four-byte buffer whose remaining
// bytes stay zero.
Bytes login(int32_t userId, const char* password, const char* name, const char* code)
{
    ByteWriter w;
    w.i32(userId);
    w.i32(0x11223344);
    w.fixedText(password, 16);
    w.fixedText(name, 32);
    Bytes c(4, 0);
    std::copy(code, code + std::char_traits<char>::length(code), c.begin());
    w.bytes(c);
    w.i32(0);
    w.i16(800);
    return w.take();
}

TEST(ClientRequests, LoginIsReadFromItsFixedFields)
{
    auto l = parseLogin(login(9, "secret", "alice", "axi"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->userId, 9);
    EXPECT_EQ(l->connectionNumber, 0x11223344);
    EXPECT_EQ(l->password, "secret");
    EXPECT_EQ(l->userName, "alice");
    EXPECT_EQ(l->stationCode, "axi");
    EXPECT_EQ(l->clientVersion, 800);

    // Dropping one byte leaves half of the trailing 16-bit version. The parser must refuse the
    // request as a whole and not return the fields that did arrive.
    Bytes truncated = login(0, "", "", "");
    truncated.pop_back();
    EXPECT_FALSE(parseLogin(truncated));
}

struct ParseCase
{
    const char* name;
    Bytes payload;
    bool ok;
};

// A template because each parser returns a different result type. The explicit cast is needed to
// pass such a result to EXPECT_EQ, which makes no conversion to bool by itself.
template <typename Parse> void expectParses(Parse parse, std::initializer_list<ParseCase> cases)
{
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<bool>(parse(c.payload)), c.ok);
    }
}

TEST(ClientRequests, MalformedRequestsAreRefused)
{
    // Two 16-bit flags and then seven terminated texts. The second case differs from the first
    // only in the final zero byte, so a text that merely runs into the end of the payload does not
    // count as complete.
    expectParses(parseRegister,
                 {{"complete",
                   cat({1, 0, 1, 0, z("n"), z("p"), z("e"), z("s"), z("a"), z("m"), z("z")}), true},
                  {"last text unterminated",
                   cat({1, 0, 1, 0, z("n"), z("p"), z("e"), z("s"), z("a"), z("m"), "z"}), false},
                  {"a text missing", cat({1, 0, 1, 0, z("n"), z("p")}), false},
                  {"empty", {}, false}});
    expectParses(parseExistingAccount,
                 {{"both", cat({z("n"), z("p")}), true}, {"no password", cat({z("n")}), false}});
    expectParses(parseTuneStation, {{"code and id", cat({"axis", 0, 0, 0, 0}), true},
                                    {"short", cat({"axis", 0}), false}});
    expectParses(parseShort, {{"two bytes", cat({1, 0}), true}, {"one byte", cat({1}), false}});
    // The 16-bit flag sits between the track id and the value. Values other than 0 and 1 are
    // refused and not taken as true.
    expectParses(parseRateTrack, {{"unrated", cat({5, 0, 0, 0, 7, 0}), true},
                                  {"rated", cat({5, 0, 1, 0, 0xFD, 0xFF}), true},
                                  {"flag neither 0 nor 1", cat({5, 0, 2, 0, 7, 0}), false},
                                  {"short", cat({5, 0, 0, 0}), false}});
    expectParses(parseTrackPlayed, {{"id and code", cat({5, 0, "axis"}), true},
                                    {"code cut", cat({5, 0, "ax"}), false}});
    // Records are eight bytes, a code and a 32-bit minute count. No records at all is valid, a
    // partial record is not, and 48 bytes are refused although they divide evenly into six
    // records.
    expectParses(parseStationUsage,
                 {{"none", {}, true},
                  {"two records", cat({"axis", 3, 0, 0, 0, "nova", 1, 0, 0, 0}), true},
                  {"half a record", cat({"axis", 3, 0}), false},
                  {"six records", Bytes(48, 'a'), false}});
    expectParses(parseReview,
                 {{"full", cat({1, 0, 0, 0, 4, 0, z("s"), z("text")}), true},
                  {"review unterminated", cat({1, 0, 0, 0, 4, 0, z("s"), "text"}), false}});
    // 0xFF, 0xFF is -1 when read as a signed 16-bit count and must be refused before it is used as
    // a size.
    expectParses(parseMyStation,
                 {{"no tracks", cat({z("n"), z(""), z("g"), 0, 0}), true},
                  {"negative count", cat({z("n"), z(""), z("g"), 0xFF, 0xFF}), false},
                  {"count missing", cat({z("n"), z(""), z("g")}), false}});
    expectParses(parseOpenUserStation,
                 {{"32 bytes", Bytes(32, 'a'), true}, {"31 bytes", Bytes(31, 'a'), false}});
    expectParses(parseEchoReply,
                 {{"eight bytes", Bytes(8, 1), true}, {"seven", Bytes(7, 1), false}});
}

TEST(ClientRequests, ValuesComeThroughAsSent)
{
    // The value bytes 0xFD, 0xFF are 0xFFFD, which is -3 only if the sign is kept.
    auto rate = parseRateTrack(cat({5, 0, 1, 0, 0xFD, 0xFF}));
    ASSERT_TRUE(rate);
    EXPECT_TRUE(rate->hadRating);
    EXPECT_EQ(rate->value, -3);

    // The second record checks two things: the padding zeros are stripped from "ab", and the
    // minutes use more than the low byte, 1 + 1 * 256 = 257.
    auto usage = parseStationUsage(cat({"axis", 3, 0, 0, 0, 'a', 'b', 0, 0, 1, 1, 0, 0}));
    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->size(), 2u);
    EXPECT_EQ((*usage)[1].code, "ab");
    EXPECT_EQ((*usage)[1].minutes, 257);

    auto review = parseReview(cat({1, 1, 0, 0, 5, 0, z("Great"), z("line one\nline two")}));
    ASSERT_TRUE(review);
    EXPECT_EQ(review->trackId, 257);
    EXPECT_EQ(review->text, "line one\nline two");

    // A publication cut short by its sender keeps the whole records that came.
    auto my = parseMyStation(cat({z("Mine"), z("c"), z("Jazz"), 3, 0, 7, 0, 9, 8, 0, 3, 1}));
    ASSERT_TRUE(my);
    // The count says 3, but after it come only seven bytes. Records are three bytes, a 16-bit id
    // and a weight, so 7 with weight 9 and 8 with weight 3 are whole and the last byte is dropped.
    ASSERT_EQ(my->tracks.size(), 2u);
    EXPECT_EQ(my->tracks[1].trackId, 8);
    EXPECT_EQ(my->tracks[1].weight, 3);

    // The request is a fixed 32-byte field padded with zeros; the name ends at the first of them.
    Bytes name(32, 0);
    name[0] = 'J';
    name[1] = 'o';
    auto open = parseOpenUserStation(name);
    ASSERT_TRUE(open);
    EXPECT_EQ(*open, "Jo");
}

} // namespace
} // namespace velkari::server

namespace velkari::server {
namespace {

using Bytes = std::vector<uint8_t>;

// What the server writes, read back by the player's own parsers: no parse notice
// ("Bad length in track info", "name length too long") and the values intact.
TEST(ServerMessages, ThePlayersParsersReadThemBack)
{
    // Uses EXPECT because ASSERT needs a function returning void. The result can therefore be
    // null; dynamic_cast passes a null through, and the ASSERT after each cast stops the test.
    auto parse = [](const Outgoing& m) {
        auto parsed = ParseServerMessage(static_cast<int>(m.type), m.payload);
        EXPECT_TRUE(parsed) << static_cast<int>(m.type);
        if (parsed) {
            EXPECT_TRUE(parsed->parseNotices().empty()) << static_cast<int>(m.type);
        }
        return parsed;
    };

    TrackDetails d{7, 2, 3, "Title", "Album", "Artist", "h:1/covers/7.jpg", "http://h:1/a"};
    auto info = parse(trackInfo(d));
    // Points into the object that info owns, so info has to stay alive as long as t is used. The
    // other casts below follow the same rule.
    auto* t = dynamic_cast<CTrackInfoMsg*>(info.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->secondaryId, 2);
    EXPECT_EQ(t->artistId, 3);
    EXPECT_EQ(t->coverPath, "h:1/covers/7.jpg");
    EXPECT_EQ(t->artistPageUrl, "http://h:1/a");

    // The mirror image of the nibble test above: 15 and 0 pack to 0xF0, and -1 fills both bytes of
    // the last value.
    const TableTrack tracks[] = {{9, 15, 0, -1}};
    auto station = parse(stationInfo("nova", 5, std::string(40, 'x'), 7, tracks));
    auto* s = dynamic_cast<CStationInfoMsg*>(station.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, std::string(32, 'x'));
    EXPECT_EQ(s->userStationId, 5);
    EXPECT_EQ(s->noRepeatWindow, 7);
    ASSERT_EQ(s->trackCount, 1);
    EXPECT_EQ(s->trackTable, (Bytes{9, 0, 0xF0, 0xFF, 0xFF}));

    // The first name is one character over the limit. It has to be cut with its terminator in
    // place, so that the second record starts where the player's parser looks for it.
    const StationEntry entries[] = {{"axis", std::string(33, 'y')}, {"nova", "N"}};
    auto list = parse(stationList(entries));
    auto* l = dynamic_cast<CStationListMsg*>(list.get());
    ASSERT_TRUE(l);
    ASSERT_EQ(l->entries.size(), 2u);

    auto echo = parse(echoRequest(-5, 6));
    auto* e = dynamic_cast<CEchoRequestMsg*>(echo.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->first, -5);
    EXPECT_EQ(e->second, 6);

    auto text = parse(serverText(TextKind::Standing, "Hello there"));
    auto* x = dynamic_cast<CServerTextMsg*>(text.get());
    ASSERT_TRUE(x);
    EXPECT_EQ(x->kind, 3);
    EXPECT_EQ(x->text, "Hello there");

    auto pane = parse(paneSpot("http://s", "http://p"));
    ASSERT_TRUE(dynamic_cast<CPaneSpotMsg*>(pane.get()));
    EXPECT_EQ(dynamic_cast<CPaneSpotMsg*>(pane.get())->pictureUrl, "http://p");
    auto spot = parse(bannerSpot(4, "http://s", "http://i", "http://l"));
    ASSERT_TRUE(dynamic_cast<CBannerSpotMsg*>(spot.get()));
    EXPECT_EQ(dynamic_cast<CBannerSpotMsg*>(spot.get())->linkUrl, "http://l");
    auto version = parse(newVersion(true, "http://d/"));
    ASSERT_TRUE(dynamic_cast<CNewVersionMsg*>(version.get()));
    EXPECT_EQ(dynamic_cast<CNewVersionMsg*>(version.get())->downloadUrl, "http://d/");
    auto taken = parse(stationTaken("bob"));
    ASSERT_TRUE(dynamic_cast<CStationTakenMsg*>(taken.get()));
    EXPECT_EQ(dynamic_cast<CStationTakenMsg*>(taken.get())->owner, "bob");
    auto error = parse(registrationError(RegistrationReason::NameTaken));
    ASSERT_TRUE(dynamic_cast<CRegistrationErrorMsg*>(error.get()));
    auto headlines = parse(trackHeadlines(7, "a\nb"));
    ASSERT_TRUE(dynamic_cast<CTrackHeadlinesMsg*>(headlines.get()));
    EXPECT_EQ(dynamic_cast<CTrackHeadlinesMsg*>(headlines.get())->text, "a\nb");
    for (const Outgoing& bare : {forceDisconnect(), wrongPassword()})
        EXPECT_TRUE(parse(bare));
}

} // namespace
} // namespace velkari::server

namespace velkari::server {
namespace {

// Frames the request as the player would and strips the header, because the server's parsers take
// the bare payload. The sequence number 1 is arbitrary, as it goes away with the header.
std::vector<uint8_t> payloadOf(const CServerMessage& request)
{
    std::vector<uint8_t> d = request.Frame(1);
    return std::vector<uint8_t>(d.begin() + kHeaderSize, d.end());
}

// The player's own requests, as its classes write them, read by the server.
TEST(ClientRequests, ThePlayersRequestsParse)
{
    CLoginMsg::Values v{42, 7, "pw", "alice", "abc", 3};
    auto login = parseLogin(payloadOf(CLoginMsg(v)));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->userId, 42);
    EXPECT_EQ(login->password, "pw");
    EXPECT_EQ(login->userName, "alice");
    EXPECT_EQ(login->stationCode, "abc");
    EXPECT_EQ(login->userStationId, 3);
    // The version is not among the values passed in; the message class adds it by itself.
    EXPECT_EQ(login->clientVersion, kClientVersion);

    auto reg = parseRegister(payloadOf(CRegisterMsg(
        {1, "male", "bob", "pw", "b@example.org", "DSL", "18 - 24", "Jazz", "12345"})));
    ASSERT_TRUE(reg);
    EXPECT_TRUE(reg->male);
    EXPECT_TRUE(reg->mailings);
    EXPECT_EQ(reg->email, "b@example.org");
    EXPECT_EQ(reg->zip, "12345");

    // With 7 as the earlier rating and 4 as the new one, the wire carries the change and not the
    // rating: 4 - 7 = -3.
    auto rate = parseRateTrack(payloadOf(CRateTrackMsg(5, 7, 4)));
    ASSERT_TRUE(rate);
    EXPECT_TRUE(rate->hadRating);
    EXPECT_EQ(rate->value, -3);

    auto review = parseReview(payloadOf(CReviewMsg(5, 4, "Subject", "one\r\ntwo")));
    ASSERT_TRUE(review);
    // The carriage return is gone by the time the server has the text; line breaks arrive as a
    // single newline.
    EXPECT_EQ(review->text, "one\ntwo");

    std::vector<MyStationTrackWeight> weights;
    for (int16_t i = 1; i <= 20; ++i)
        weights.push_back({i, 5});
    auto my = parseMyStation(payloadOf(CMyStationInfoMsg("Mine", "c", "Jazz", weights, false)));
    ASSERT_TRUE(my);
    EXPECT_EQ(my->tracks.size(), 20u);
    // The last argument withdraws the station: the request still parses, but no track arrives
    // although 20 weights were passed in.
    auto withdrawn =
        parseMyStation(payloadOf(CMyStationInfoMsg("Mine", "c", "Jazz", weights, true)));
    ASSERT_TRUE(withdrawn);
    EXPECT_TRUE(withdrawn->tracks.empty());

    auto usage = parseStationUsage(payloadOf(CStationUsageMsg({{"axis", 9}, {"nova", 1}})));
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->size(), 2u);
    auto open = parseOpenUserStation(payloadOf(COpenUserStationMsg("Owl Hours")));
    ASSERT_TRUE(open);
    EXPECT_EQ(*open, "Owl Hours");
    auto played = parseTrackPlayed(payloadOf(CTrackPlayedMsg(5, "axis")));
    ASSERT_TRUE(played);
    EXPECT_EQ(played->stationCode, "axis");
}

} // namespace
} // namespace velkari::server
