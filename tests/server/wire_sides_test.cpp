// Every request the player sends, written by the player's own classes and read by
// the service's parsers: taken whole, and a payload one byte short or one byte over
// taken or refused as the layout says, so the two sides cannot drift apart.

#include "protocol/requests.h"
#include "wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velkari::server {
namespace {

using Bytes = std::vector<uint8_t>;
using Parse = std::function<bool(std::span<const uint8_t>)>;

// The parsers return different optional types, so each is wrapped into the one bool signature the
// table can hold. The parsed value is thrown away: the test checks that a payload is taken, not
// what its fields read as.
template <typename P> Parse accepts(P parse)
{
    return [parse](std::span<const uint8_t> payload) { return parse(payload).has_value(); };
}

Bytes payloadOf(const CServerMessage& request)
{
    // Frame's result is kept in a local so that both iterators below come from the same buffer.
    // The parsers take the payload alone, so the first kHeaderSize bytes are dropped; a frame must
    // be at least that long.
    const Bytes d = request.Frame(1);
    return Bytes(d.begin() + kHeaderSize, d.end());
}

// Builds exactly kMinPublishedTracks entries, with ids counting up from 1 and the same 7 in each,
// so the list follows the constant if that changes.
std::vector<MyStationTrackWeight> published()
{
    std::vector<MyStationTrackWeight> tracks;
    for (int16_t id = 1; id <= static_cast<int16_t>(CMyStationInfoMsg::kMinPublishedTracks); ++id)
        tracks.push_back({id, 7});
    return tracks;
}

// One row of the table. shortTaken and longTaken hold the answer the parser is expected to give,
// so a false there is a refusal the test insists on.
struct Case
{
    const char* name;
    Bytes payload;
    Parse parse;
    bool shortTaken; // one byte short
    bool longTaken;  // one byte over
};

TEST(WireSides, EveryRequestOfThePlayersIsReadByTheService)
{
    CLoginMsg::Values login;
    login.userId = 9;
    login.connectionNumber = 3;
    login.password = "secret";
    login.userName = "alice";
    login.stationCode = "axi";
    const Case cases[] = {
        {"login", payloadOf(CLoginMsg(login)), accepts(parseLogin), false, true},
        {"register",
         payloadOf(
             CRegisterMsg({1, "male", "alice", "pw", "a@b.c", "DSL", "25 - 29", "Jazz", "1"})),
         accepts(parseRegister), false, true},
        {"existing account", payloadOf(CExistingAccountMsg("alice", "pw")),
         accepts(parseExistingAccount), false, true},
        {"echo reply", payloadOf(CEchoReplyMsg(-5, 6)), accepts(parseEchoReply), false, true},
        {"keep alive", payloadOf(CKeepAliveMsg(1234)), accepts(parseKeepAlive), false, true},
        {"tune station", payloadOf(CTuneStationMsg("axis", 0)), accepts(parseTuneStation), false,
         true},
        {"track chosen", payloadOf(CTrackChosenMsg(300)), accepts(parseShort), false, true},
        {"rate track", payloadOf(CRateTrackMsg(300, 7, 4)), accepts(parseRateTrack), false, true},
        {"track played", payloadOf(CTrackPlayedMsg(300, "axis")), accepts(parseTrackPlayed), false,
         true},
        // Usage is whole records and nothing else.
        {"station usage", payloadOf(CStationUsageMsg({{"axis", 3}, {"ab", 1}})),
         accepts(parseStationUsage), false, false},
        {"review", payloadOf(CReviewMsg(300, 4, "Subject", "one\r\ntwo")), accepts(parseReview),
         false, true},
        // A publication cut short keeps the whole tracks that came.
        {"my station", payloadOf(CMyStationInfoMsg("Mine", "c", "Jazz", published(), false)),
         accepts(parseMyStation), true, true},
        {"open user station", payloadOf(COpenUserStationMsg("bob")), accepts(parseOpenUserStation),
         false, true},
        {"pane event started", payloadOf(CPaneEventStartedMsg(4)), accepts(parseShort), false,
         true},
        {"pane recall started", payloadOf(CPaneRecallStartedMsg(5)), accepts(parseShort), false,
         true},
        {"speed class", payloadOf(CSpeedClassMsg(1)), accepts(parseShort), false, true},
        {"banner clicked", payloadOf(CBannerClickedMsg(4)), accepts(parseShort), false, true},
        {"artist info", payloadOf(CArtistInfoMsg(12)), accepts(parseShort), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On an empty payload size() - 1 would wrap around to a huge count and first() would reach
        // out of range, so the loop must stop here. The ASSERT leaves the whole test, not just
        // this row.
        ASSERT_FALSE(c.payload.empty());
        EXPECT_TRUE(c.parse(c.payload));
        EXPECT_EQ(c.parse(std::span(c.payload).first(c.payload.size() - 1)), c.shortTaken);
        // The extra byte goes onto a copy because the rows are const.
        Bytes over = c.payload;
        over.push_back(0);
        EXPECT_EQ(c.parse(over), c.longTaken);
    }
}

} // namespace
} // namespace velkari::server
