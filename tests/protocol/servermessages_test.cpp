// Every server message parsed from its payload bytes, including payloads that
// lie about their own length.

#include "protocol/accountmessages.h"
#include "protocol/bannermessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/messagefactory.h"
#include "protocol/stationmessages.h"
#include "protocol/trackmessages.h"
#include "support/hexbytes.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

using test::hex;

// Turns the hex notation into bytes and builds the message from them. The bytes are gone when this
// returns, so a message type must own whatever it keeps; a stored span or string_view would dangle
// in the checks.
template <class T> T parse(const std::string& payload)
{
    std::vector<uint8_t> bytes = hex(payload);
    return T(std::span<const uint8_t>(bytes));
}

// The range covers a type byte read as signed or as unsigned. A known type gives a message even
// for an empty payload, so a null result means an unknown type and not a short payload.
TEST(ServerMessages, FactoryKnowsExactlyTheServerTypes)
{
    std::vector<uint8_t> empty;
    for (int type = -128; type < 256; ++type) {
        auto msg = ParseServerMessage(type, empty);
        bool known = type == 2 || type == 3 || (type >= 6 && type <= 22);
        ASSERT_EQ(msg != nullptr, known) << type;
        if (msg) {
            EXPECT_EQ(msg->TypeCode(), type);
        }
    }
}

// Numbers are read low byte first and signed, so feffffff is -2. A number with too few bytes left
// reads as 0 instead of taking part of its value: 3930 alone does not become 12345. Text ends at
// the first zero or, without one, at the end of the payload.
TEST(ServerMessages, ConnectionFamily)
{
    auto echo = parse<CEchoRequestMsg>("01000000 feffffff");
    EXPECT_EQ(echo.first, 1);
    EXPECT_EQ(echo.second, -2);

    EXPECT_EQ(parse<CWelcomeMsg>("39300000").userId, 12345);
    EXPECT_EQ(parse<CWelcomeMsg>("3930").userId, 0); // too short reads as zero

    auto text = parse<CServerTextMsg>("01 'Hello there'");
    EXPECT_EQ(text.kind, 1);
    EXPECT_EQ(text.text, "Hello there"); // no terminator: all of it
    EXPECT_EQ(parse<CServerTextMsg>("03 'a' 00 'b'").text, "a");

    // The two-byte flag selects between the two dialog texts; the address is not part of either.
    auto nv = parse<CNewVersionMsg>("0100 'http://x/get' 00");
    EXPECT_EQ(nv.recommended, 1);
    EXPECT_EQ(nv.downloadUrl, "http://x/get");
    EXPECT_EQ(nv.dialogText(), "A new version of the Velkari player exists. Downloading the new "
                               "version is strongly recommended.");
    EXPECT_EQ(parse<CNewVersionMsg>("0000 00").dialogText(),
              "Your version of the Velkari player is outdated. Please download a new version.");
}

// The reason is a signed 16-bit number, so ffff is -1. An empty payload gives an empty owner and
// no failure.
TEST(ServerMessages, AccountFamily)
{
    auto accepted = parse<CAccountAcceptedMsg>("0000 d2040000");
    EXPECT_EQ(accepted.newAccount, 0);
    EXPECT_EQ(accepted.userId, 1234);
    EXPECT_EQ(parse<CRegistrationErrorMsg>("0400").reason, 4);
    EXPECT_EQ(parse<CRegistrationErrorMsg>("ffff").reason, -1);
    EXPECT_EQ(parse<CStationTakenMsg>("'Eddie' 00").owner, "Eddie");
    EXPECT_EQ(parse<CStationTakenMsg>("").owner, "");
}

// After the four-byte code, the four-byte id and the terminated name come two 16-bit numbers, the
// track count and the no-repeat window. The table is kept as raw five-byte records, so two tracks
// make ten bytes, and info() hands on the same size.
TEST(ServerMessages, StationInfo)
{
    auto m = parse<CStationInfoMsg>("'jazz' 05000000 'Smooth Jazz' 00 0200 0a00 "
                                    "0100 5a 0700  0200 a5 f9ff");
    EXPECT_EQ(m.code, "jazz");
    EXPECT_EQ(m.userStationId, 5);
    EXPECT_EQ(m.name, "Smooth Jazz");
    EXPECT_EQ(m.trackCount, 2);
    EXPECT_EQ(m.noRepeatWindow, 10);
    EXPECT_EQ(test::toHex(m.trackTable), test::toHex(hex("0100 5a 0700 0200 a5 f9ff")));
    EXPECT_TRUE(m.parseNotices().empty());
    StationInfo i = m.info();
    EXPECT_EQ(i.trackTable.size(), 10u);
}

// The name is cut to 32 characters, but reading goes on after its terminator. If it went on at
// character 33, the text "6789" would be taken for the count and the window. The cut is reported
// as a notice and the rest of the message stays usable.
TEST(ServerMessages, StationInfoWithAFortyCharacterName)
{
    // The name runs 40 characters; the numbers and the table follow its end.
    std::vector<uint8_t> payload = hex("'rock' 00000000 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd' "
                                       "00 0100 0700 0a00000000");
    CStationInfoMsg m(payload);
    EXPECT_EQ(m.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    ASSERT_EQ(m.parseNotices().size(), 1u);
    EXPECT_EQ(m.parseNotices()[0], "Error in station: name length too long.");
    EXPECT_EQ(m.declaredTrackCount, 1);
    EXPECT_EQ(m.noRepeatWindow, 7);
    EXPECT_EQ(m.trackCount, 1);
    EXPECT_EQ(test::toHex(m.trackTable), test::toHex(hex("0a00000000")));
}

// The count kept is the smallest of the declared number, the complete records present and 256, and
// a negative number gives 0. Code that walks trackTable by trackCount relies on the table being
// exactly five times that size.
TEST(ServerMessages, StationInfoTrackCountNeverExceedsTheRecords)
{
    struct
    {
        const char* name;
        int declared;
        int recordsSent;
        int kept;
    } cases[] = {
        {"honest", 3, 3, 3},
        {"claims more than sent", 50, 2, 2},
        {"negative", -5, 4, 0},
        {"over the table size", 300, 300, 256},
        {"fewer claimed than sent", 1, 4, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> p = hex("'abcd' 00000000 'N' 00");
        // The count is written low byte first, so 300 becomes 2c 01 and -5 becomes fb ff, which
        // must be read back as signed.
        p.push_back(static_cast<uint8_t>(c.declared & 0xff));
        p.push_back(static_cast<uint8_t>((c.declared >> 8) & 0xff));
        p.insert(p.end(), {0, 0});
        for (int r = 0; r < c.recordsSent; ++r)
            p.insert(p.end(), {static_cast<uint8_t>(r), 0, 0x11, 0, 0});
        // One byte too few for a record must not raise the count: with two records sent, 11 bytes
        // still hold only two.
        p.push_back(0x7f); // a stray partial record
        CStationInfoMsg m(p);
        EXPECT_EQ(m.trackCount, c.kept) << c.name;
        EXPECT_EQ(m.trackTable.size(), 5u * c.kept) << c.name;
    }
}

// A code with fewer than four bytes left is dropped whole, so 'ab' gives an empty code and not
// "ab". A name without a terminator is kept, and the numbers missing after it read as 0.
TEST(ServerMessages, StationInfoCutShort)
{
    auto m = parse<CStationInfoMsg>("'ab'");
    EXPECT_EQ(m.code, "");
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.trackCount, 0);
    auto unterminated = parse<CStationInfoMsg>("'abcd' 01000000 'Name'");
    EXPECT_EQ(unterminated.name, "Name");
    EXPECT_EQ(unterminated.trackCount, 0);
}

// Here the code has its full four bytes, so only the zero padding is removed and "ab" remains.
TEST(ServerMessages, StationRemoved)
{
    auto m = parse<CStationRemovedMsg>("'ab' 0000 ffffffff");
    EXPECT_EQ(m.code, "ab");
    EXPECT_EQ(m.userStationId, -1);
}

// Each record is a four-byte code followed directly by a terminated name. 'rock' fills its field
// and has no terminator, while 'pop' needs one zero of padding before its name starts.
TEST(ServerMessages, StationList)
{
    auto m = parse<CStationListMsg>("0300 'rock' 'Rock' 00 'jazz' 'Jazz' 00 'pop' 00 'Pop' 00");
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(m.entries[0].code, "rock");
    EXPECT_EQ(m.entries[0].name, "Rock");
    EXPECT_EQ(m.entries[2].code, "pop");
    EXPECT_EQ(m.entries[2].name, "Pop");
    EXPECT_TRUE(m.parseNotices().empty());
}

// The count is an upper limit, not a promise: 6400 declares 100, but reading stops after the two
// records present. A negative count gives no entries even when a record follows. A code cut short
// ends the list, while a cut name is kept. A record with an empty code is dropped, yet its name is
// still read past, so 'rock' is found in the right place.
TEST(ServerMessages, StationListThatLies)
{
    struct
    {
        const char* name;
        std::string payload;
        std::vector<std::string> codes;
    } cases[] = {
        {"count above the records", "6400 'rock' 'Rock' 00 'jazz' 'Jazz' 00", {"rock", "jazz"}},
        {"negative count", "ffff 'rock' 'Rock' 00", {}},
        {"record cut inside its code", "0200 'rock' 'Rock' 00 'ja'", {"rock"}},
        {"last name unterminated", "0200 'rock' 'Rock' 00 'jazz' 'Ja'", {"rock", "jazz"}},
        {"empty code dropped", "0200 00000000 'X' 00 'rock' 'Rock' 00", {"rock"}},
        {"empty payload", "", {}},
    };
    for (const auto& c : cases) {
        auto m = parse<CStationListMsg>(c.payload);
        std::vector<std::string> codes;
        for (const auto& e : m.entries)
            codes.push_back(e.code);
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

// Unlike station info, the list does not skip to the terminator of a long name. It keeps 32
// characters, consumes one more, here the X, and reads the next record from there. The bytes after
// the X therefore form the second entry, and only one notice is recorded.
TEST(ServerMessages, StationListLongNameResumesInsideIt)
{
    std::vector<uint8_t> p = hex("0200 'rock'");
    std::string longName = std::string(32, 'L') + "X" + "jazz" + "Jazz";
    p.insert(p.end(), longName.begin(), longName.end());
    p.push_back(0);
    CStationListMsg m(p);
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].name, std::string(32, 'L'));
    EXPECT_EQ(m.entries[1].code, "jazz");
    EXPECT_EQ(m.entries[1].name, "Jazz");
    EXPECT_EQ(m.parseNotices(),
              std::vector<std::string>{"Error in station: name length too long."});
}

// The stream message has four bytes before its address, and anything after the terminator is
// ignored. With fewer than those four bytes the address is empty.
TEST(ServerMessages, TrackFamily)
{
    EXPECT_EQ(parse<CPlayStreamMsg>("ffffffff 'http://s/1.mp3' 00 'junk'").streamUrl,
              "http://s/1.mp3");
    EXPECT_EQ(parse<CPlayStreamMsg>("0000").streamUrl, "");

    // The 0a inside the text is data, not an end mark, so it stays as a line break between
    // headlines.
    auto h = parse<CTrackHeadlinesMsg>("07000000 'one' 0a 'two'");
    EXPECT_EQ(h.trackId, 7);
    EXPECT_EQ(h.text, "one\ntwo");

    auto s = parse<CScheduleEventMsg>("0200 78563412");
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.eventId, 0x12345678);

    // Two bytes come before the addresses, and the stream comes before the picture.
    auto p = parse<CPaneSpotMsg>("0000 'http://s/spot' 00 'http://p/pic.jpg' 00");
    EXPECT_EQ(p.streamUrl, "http://s/spot");
    EXPECT_EQ(p.pictureUrl, "http://p/pic.jpg");
}

// Ten bytes of numbers are followed by five terminated texts, which must end exactly where the
// payload ends. A sixth text, a missing one or a missing last terminator adds the notice, but what
// could be read is still kept, such as "http" from the unterminated row.
TEST(ServerMessages, TrackInfoLengthCheck)
{
    struct
    {
        const char* name;
        std::string texts;
        bool badLength;
        std::string artistPage;
    } cases[] = {
        {"exact, empty artist page", "'T' 00 'Al' 00 'Ar' 00 'c/p.jpg' 00 00", false, ""},
        {"exact, with artist page", "'T' 00 'Al' 00 'Ar' 00 'c' 00 'http://a' 00", false,
         "http://a"},
        {"a sixth text", "'T' 00 'Al' 00 'Ar' 00 'c' 00 00 'extra' 00", true, ""},
        {"last text unterminated", "'T' 00 'Al' 00 'Ar' 00 'c' 00 'http'", true, "http"},
        {"texts missing", "'T' 00", true, ""},
    };
    for (const auto& c : cases) {
        auto m = parse<CTrackInfoMsg>("01000000 0500 0900 0000 " + c.texts);
        EXPECT_EQ(m.secondaryId, 5) << c.name;
        EXPECT_EQ(m.artistId, 9) << c.name;
        EXPECT_EQ(m.title, "T") << c.name;
        EXPECT_EQ(m.artistPageUrl, c.artistPage) << c.name;
        EXPECT_EQ(!m.parseNotices().empty(), c.badLength) << c.name;
        // The notice is read only where one is expected, since parseNotices() is empty for the
        // exact rows.
        if (c.badLength) {
            EXPECT_EQ(m.parseNotices()[0], "Bad length in track info");
        }
    }
    // The title, album, artist and cover follow each other in that order, and distinct values
    // would expose a swap.
    auto full = parse<CTrackInfoMsg>("00000000 0000 0000 0000 'T' 00 'Al' 00 'Ar' 00 'c' 00 00");
    EXPECT_EQ(full.album, "Al");
    EXPECT_EQ(full.artist, "Ar");
    EXPECT_EQ(full.coverPath, "c");
}

// The banner starts with its display time and then its id, so 1e00 0400 is 30 seconds for banner
// 4. The spot has only the id, and its stream address comes before the image and the link.
TEST(ServerMessages, BannerFamily)
{
    auto b = parse<CBannerMsg>("1e00 0400 'http://b/1.jpg' 00 'http://go' 00");
    EXPECT_EQ(b.displaySeconds, 30);
    EXPECT_EQ(b.bannerId, 4);
    EXPECT_EQ(b.imageUrl, "http://b/1.jpg");
    EXPECT_EQ(b.linkUrl, "http://go");

    auto s = parse<CBannerSpotMsg>("0500 'http://s' 00 'http://i' 00 'http://l' 00");
    EXPECT_EQ(s.bannerId, 5);
    EXPECT_EQ(s.streamUrl, "http://s");
    EXPECT_EQ(s.imageUrl, "http://i");
    EXPECT_EQ(s.linkUrl, "http://l");
}

} // namespace
} // namespace velkari
