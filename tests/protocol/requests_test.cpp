// Every client request, byte for byte, framed with sequence number 0.

#include "protocol/requests.h"
#include "protocol/stationrequests.h"
#include "state/settingsrecord.h"
#include "support/hexbytes.h"

#include <functional>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using test::hex;
using test::toHex;

// Builds n records with ids counting up from 100 and weights cycling through 3 to 10, so i = 0
// gives {100, 3}, i = 7 gives {107, 10} and i = 8 starts again at 3. The ids stay within int16_t
// even for the 4000 records used further down.
std::vector<MyStationTrackWeight> myStationTracks(int n)
{
    std::vector<MyStationTrackWeight> t;
    for (int i = 0; i < n; ++i)
        t.push_back({static_cast<int16_t>(100 + i), static_cast<uint8_t>(3 + i % 8)});
    return t;
}

// Spells the records of myStationTracks(n) in the notation hex() reads: a two-byte id, low byte
// first, then a one-byte weight, so the first is "6400 03". The id's high byte is a literal 00,
// which holds only while 100 + i is at most 255, so n must not pass 156. Both functions must keep
// the same formula.
std::string myStationRecords(int n)
{
    std::string s;
    char buf[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x00 %02x ", 100 + i, 3 + i % 8);
        s += buf;
    }
    return s;
}

// One row of the table. The frame is a callable, so the message is built inside the test that
// checks it. In the expected text, quoted characters stand for their own bytes with no terminator
// added, {n} is a run of n zero bytes, and the rest is hex in wire order.
struct RequestCase
{
    const char* name;
    std::function<std::vector<uint8_t>()> frame;
    std::string expected;
};

// The first byte is the message type, the next four the sequence number, low byte first; the login
// rows pass 1 to Frame() instead of taking the default. Several rows sit on either side of a rule:
// a gender other than exactly "male" is sent as 0, a rating over an earlier one goes out as flag 1
// and the difference (7 to 4 is -3, fdff), and one with no earlier rating (-1) as flag 0 and the
// rating itself.
const RequestCase kCases[] = {
    {"echo reply", [] { return CEchoReplyMsg(7, -2).Frame(); }, "02 00000000 07000000 feffffff"},
    {"login",
     [] {
         // The password fills 16 bytes, the name 32 and the station code 4, padded with zeros. A
         // code that uses all four bytes has no terminator, as the next row shows.
         return CLoginMsg({0x12345678, 0x01020304, "pw", "alice", "roc", 7}).Frame(1);
     },
     "03 01000000 78563412 04030201 'pw' {14} 'alice' {27} 'roc' 00 07000000 2003"},
    {"login code cut to four bytes",
     [] {
         return CLoginMsg({0, 0, "", "", "abcdef", -1}).Frame(1);
     },
     "03 01000000 00000000 00000000 {48} 'abcd' ffffffff 2003"},
    {"register",
     [] {
         return CRegisterMsg(
                    {1, "male", "bob", "secret", "b@x.org", "56k", "25-34", "jazz", "12345"})
             .Frame();
     },
     "04 00000000 0100 0100 'bob' 00 'secret' 00 'b@x.org' 00 '56k' 00 '25-34' 00 'jazz' 00 "
     "'12345' 00"},
    {"register, gender not exactly male",
     [] {
         return CRegisterMsg({0, "Male", "b", "p", "", "", "", "", ""}).Frame();
     },
     "04 00000000 0000 0000 'b' 00 'p' 00 00 00 00 00 00"},
    {"existing account", [] { return CExistingAccountMsg("alice", "pw").Frame(); },
     "05 00000000 'alice' 00 'pw' 00"},
    {"tune station", [] { return CTuneStationMsg("jaz", 42).Frame(); },
     "06 00000000 'jaz' 00 2a000000"},
    {"goodbye", [] { return CGoodbyeMsg().Frame(); }, "07 00000000"},
    {"track chosen", [] { return CTrackChosenMsg(-3).Frame(); }, "08 00000000 fdff"},
    {"keep-alive", [] { return CKeepAliveMsg(0xfedcba98u).Frame(); }, "09 00000000 98badcfe"},
    {"rate a rated track", [] { return CRateTrackMsg(300, 7, 4).Frame(); },
     "0a 00000000 2c01 0100 fdff"},
    {"rate an unrated track", [] { return CRateTrackMsg(300, -1, 4).Frame(); },
     "0a 00000000 2c01 0000 0400"},
    {"rate a track rated 0", [] { return CRateTrackMsg(1, 0, 10).Frame(); },
     "0a 00000000 0100 0100 0a00"},
    {"track played", [] { return CTrackPlayedMsg(513, "rock").Frame(); },
     "0b 00000000 0102 'rock'"},
    {"usage report, empty", [] { return CStationUsageMsg({}).Frame(); }, "0c 00000000"},
    {"usage report, seven given, five sent",
     [] {
         // The codes are padded to four bytes, and each is followed by a four-byte number. The
         // list is given in descending order and its last two entries are left out.
         return CStationUsageMsg({{"a", 9},
                                  {"bb", 8},
                                  {"ccc", 7},
                                  {"dddd", 6},
                                  {"eeee", 5},
                                  {"ffff", 4},
                                  {"gggg", 3}})
             .Frame();
     },
     "0c 00000000 'a' 000000 09000000 'bb' 0000 08000000 'ccc' 00 07000000 'dddd' 06000000 "
     "'eeee' 05000000"},
    {"review", [] { return CReviewMsg(77, 5, "Great", "Loved\r\nit").Frame(); },
     "0d 00000000 4d000000 0500 'Great' 00 'Loved' 0a 'it' 00"},
    {"MyStation of 19 tracks",
     [] {
         // Below 20 tracks the station goes out with its comments blanked and a count of 0, the
         // same bytes as a withdrawn one. The row with 20 tracks is the first to carry comments
         // and records.
         return CMyStationInfoMsg("Mine", "my comments", "rock", myStationTracks(19), false)
             .Frame();
     },
     "0e 00000000 'Mine' 00 00 'rock' 00 0000"},
    {"MyStation withdrawn",
     [] {
         return CMyStationInfoMsg("Mine", "my comments", "rock", myStationTracks(25), true).Frame();
     },
     "0e 00000000 'Mine' 00 00 'rock' 00 0000"},
    {"MyStation of 20 tracks",
     [] { return CMyStationInfoMsg("Mine", "c", "rock", myStationTracks(20), false).Frame(); },
     "0e 00000000 'Mine' 00 'c' 00 'rock' 00 1400 " + myStationRecords(20)},
    {"open user station", [] { return COpenUserStationMsg("Friday Mix").Frame(); },
     "0f 00000000 'Friday Mix' {22}"},
    {"ready", [] { return CReadyMsg().Frame(); }, "10 00000000"},
    {"pane event started, low 16 bits", [] { return CPaneEventStartedMsg(0x12345).Frame(); },
     "11 00000000 4523"},
    {"pane recall started", [] { return CPaneRecallStartedMsg(9).Frame(); }, "12 00000000 0900"},
    {"banner request", [] { return CBannerRequestMsg().Frame(); }, "13 00000000"},
    {"speed class", [] { return CSpeedClassMsg(1).Frame(); }, "14 00000000 0100"},
    {"banner clicked", [] { return CBannerClickedMsg(12).Frame(); }, "15 00000000 0c00"},
    {"artist info", [] { return CArtistInfoMsg(1000).Frame(); }, "16 00000000 e803"},
};

class RequestBytes : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(RequestBytes, MatchesTheWireLayout)
{
    // The expected text is decoded and printed again by toHex(), so spacing in the table does not
    // matter and a mismatch shows as two readable strings.
    const RequestCase& c = GetParam();
    EXPECT_EQ(toHex(c.frame()), toHex(hex(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(AllRequests, RequestBytes, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so two rows must not differ in
                             // punctuation alone. "echo reply" becomes "echo_reply".
                             std::string n = info.param.name;
                             // The cast to unsigned char is needed because std::isalnum is
                             // undefined for negative values other than EOF.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Until accountConfirmed is set, the user id, password and name go out as zeros although the
// settings hold them; the station and the second argument are sent either way. The confirmed frame
// is 5 + 4 + 4 + 16 + 32 + 4 + 4 + 2 = 71 bytes, with user id 99 as 63000000.
TEST(LoginRequest, FromSettingsSendsTheAccountOnlyOnceConfirmed)
{
    SettingsRecord s{};
    s.userId = 99;
    setField(s.userName, "carol");
    setField(s.password, "pw");
    setField(s.currentStation.code, "pop");
    s.currentStation.userStationId = 3;

    std::vector<uint8_t> unconfirmed = CLoginMsg::fromSettings(s, 5).Frame(1);
    EXPECT_EQ(toHex(unconfirmed),
              toHex(hex("03 01000000 00000000 05000000 {48} 'pop' 00 03000000 2003")));

    s.accountConfirmed = 1;
    std::vector<uint8_t> confirmed = CLoginMsg::fromSettings(s, 5).Frame(1);
    EXPECT_EQ(confirmed.size(), 71u);
    EXPECT_EQ(toHex(confirmed), toHex(hex("03 01000000 63000000 05000000 'pw' {14} 'carol' {27} "
                                          "'pop' 00 03000000 2003")));
}

// Each text has a different value, so swapping two fields in fromSettings() would change the
// bytes. The zip code travels as text, which keeps its leading zero.
TEST(RegisterRequest, FromSettingsTakesTheRegistrationFields)
{
    SettingsRecord s{};
    s.receiveMailings = 1;
    setField(s.gender, "female");
    setField(s.userName, "dee");
    setField(s.password, "pw");
    setField(s.email, "d@e.f");
    setField(s.connectionSpeed, "T1");
    setField(s.ageRange, "18-24");
    setField(s.favouriteMusic, "folk");
    setField(s.zipCode, "0815");
    EXPECT_EQ(toHex(CRegisterMsg::fromSettings(s).Frame()),
              toHex(hex("04 00000000 0100 0000 'dee' 00 'pw' 00 'd@e.f' 00 'T1' 00 '18-24' 00 "
                        "'folk' 00 '0815' 00")));
}

// The carriage returns are taken out before the review is cut: cutting 703 characters to 600 first
// would leave 597 after the three are removed, and the frame would be three bytes shorter.
TEST(ReviewRequest, CutsSubjectAndReviewToTheirLimits)
{
    std::string subject(80, 's');
    std::string review(700, 'r');
    review.insert(10, "\r\r\r");
    std::vector<uint8_t> f = CReviewMsg(1, 3, subject, review).Frame();
    // header 5, track id 4, rating 2, subject 63 + 1, review 600 + 1
    EXPECT_EQ(f.size(), 5u + 4 + 2 + 64 + 601);
    // The subject starts at offset 11, after the header, track id and rating, so its 63 characters
    // end at 73 and the terminator is at 74.
    EXPECT_EQ(f[5 + 6 + 63], 0);
    EXPECT_EQ(f.back(), 0);
}

// With no entry the rating is ignored and the weight is 5, as it is for ratings of 0 and below.
// Ratings 1 and 2 are raised to 3, and the higher ones listed here are used as they are.
TEST(MyStationWeight, FollowsTheLastHistoryRating)
{
    struct
    {
        bool hasEntry;
        int rating;
        int weight;
    } cases[] = {{false, 9, 5}, {true, -1, 5}, {true, 0, 5}, {true, 1, 3},
                 {true, 2, 3},  {true, 3, 3},  {true, 9, 9}, {true, 10, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(MyStationWeight(c.hasEntry, c.rating), c.weight)
            << "entry " << c.hasEntry << " rating " << c.rating;
}

// All 4000 records would need 12000 bytes, so the list is cut. The count must then give the
// records really sent, or a reader would run past the end: (8192 - 9 - 2) / 3 = 2727, which fills
// the payload exactly.
TEST(MyStationInfoRequest, ALargeListStaysWithinThePayloadLimitAndConsistent)
{
    std::vector<uint8_t> f =
        CMyStationInfoMsg("Big", "", "pop", myStationTracks(4000), false).Frame();
    ASSERT_LE(f.size(), kHeaderSize + kMaxPayload);
    // 'Big' 00, 00, 'pop' 00 = 9 bytes, then the count and its records.
    std::size_t countAt = kHeaderSize + 9;
    int count = f[countAt] | (f[countAt + 1] << 8);
    EXPECT_EQ(f.size(), countAt + 2 + 3u * count);
    EXPECT_EQ(count, (8192 - 9 - 2) / 3);
}

// The text and its terminator leave two bytes free. The four-byte value is skipped whole, not cut,
// and skipping it does not stop the later two-byte value from being written.
TEST(PayloadWriter, SkipsAFieldThatWouldPassTheLimit)
{
    PayloadWriter w;
    w.text(std::string(kMaxPayload - 3, 'x'));
    w.i32(1); // would make 8193
    w.i16(2); // fits exactly
    EXPECT_EQ(w.size(), kMaxPayload);
    std::vector<uint8_t> bytes = w.take();
    EXPECT_EQ(bytes[kMaxPayload - 2], 2);
}

TEST(ListenerRequests, ReachTheConnectionAsTheirRequestTypes)
{
    struct Sender final : MessageSender
    {
        void SendReliable(std::span<const uint8_t> m) override
        {
            // Copied because the span only borrows the bytes, and the checks read them after the
            // call has returned.
            sent.emplace_back(m.begin(), m.end());
        }
        std::vector<std::vector<uint8_t>> sent;
    } sender;
    ConnectionListenerRequests requests(sender);
    requests.SendRateTrack(300, 7, 4);
    requests.SendReview(300, 5, "Hi", "a\nb");
    // The last member marks the station as withdrawn, so the comments "c" must not appear in the
    // bytes checked below.
    requests.SendMyStationInfo({"N", "c", "G", {}, true});
    requests.SendArtistInfo(12);
    ASSERT_EQ(sender.sent.size(), 4u);
    std::vector<int> types;
    for (const auto& m : sender.sent)
        types.push_back(m[0]);
    // The parentheses keep the preprocessor from splitting the braced list at its commas into
    // extra macro arguments.
    EXPECT_EQ(types, (std::vector{10, 13, 14, 22}));
    // track 300, had a rating, change -3
    EXPECT_EQ(std::vector<uint8_t>(sender.sent[0].begin() + 5, sender.sent[0].end()),
              (std::vector<uint8_t>{0x2c, 0x01, 0x01, 0x00, 0xfd, 0xff}));
    // name, empty comments, genre, count 0
    EXPECT_EQ(std::vector<uint8_t>(sender.sent[2].begin() + 5, sender.sent[2].end()),
              (std::vector<uint8_t>{'N', 0, 0, 'G', 0, 0, 0}));
}

} // namespace
} // namespace velkari
