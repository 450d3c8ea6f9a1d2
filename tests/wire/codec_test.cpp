// Every message of the wire, written and read back through its one description,
// and what the reader says of a payload one byte short and one byte over.

#include "wire/account.h"
#include "wire/banner.h"
#include "wire/connection.h"
#include "wire/station.h"
#include "wire/track.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velkari::wire {
namespace {

enum class Verdict
{
    Refused, // a field is missing
    Partial, // every field there, bytes left over
    Whole,
};

Verdict verdictOf(Decoded d)
{
    return !d.complete ? Verdict::Refused : d.exact ? Verdict::Whole : Verdict::Partial;
}

struct Result
{
    bool same = false;
    Verdict whole = Verdict::Refused;
    Verdict oneShort = Verdict::Refused;
    Verdict oneOver = Verdict::Refused;
};

template <typename M> Result readBack(const M& sample)
{
    const std::vector<uint8_t> bytes = encode(sample);
    Result r;
    M back;
    r.whole = verdictOf(decode(bytes, back));
    r.same = back == sample;
    if (!bytes.empty()) {
        M cut;
        r.oneShort = verdictOf(decode(std::span(bytes).first(bytes.size() - 1), cut));
    }
    std::vector<uint8_t> over = bytes;
    over.push_back('x');
    M more;
    r.oneOver = verdictOf(decode(over, more));
    return r;
}

struct Case
{
    const char* name;
    Result got;
    // An empty payload cannot be cut: its short verdict stays Refused.
    Verdict oneShort;
    Verdict oneOver;
};

using enum Verdict;

const Case kCases[] = {
    // The service's messages.
    {"echo request", readBack(EchoRequest{{-5, 6}}), Refused, Partial},
    {"welcome", readBack(Welcome{4711}), Refused, Partial},
    {"force disconnect", readBack(ForceDisconnect{}), Refused, Partial},
    // The text is the rest of the payload: any length of it is whole.
    {"server text", readBack(ServerText{3, "Hello there"}), Whole, Whole},
    {"new version", readBack(NewVersion{1, "http://d/"}), Refused, Partial},
    {"wrong password", readBack(WrongPassword{}), Refused, Partial},
    {"account accepted", readBack(AccountAccepted{1, 99}), Refused, Partial},
    {"registration error", readBack(RegistrationError{{4}}), Refused, Partial},
    {"station taken", readBack(StationTaken{"bob"}), Refused, Partial},
    // A table record cut short is left out; the list's last name may lack its
    // terminator, which the end of the payload stands for.
    {"station info",
     readBack(StationInfo{"nova", 5, "Nova", false, 2, 7, {{9, 0xf0, -1}, {10, 0x5a, 3}}}), Partial,
     Partial},
    {"station removed", readBack(StationRemoved{"nova", 5}), Refused, Partial},
    {"station list", readBack(StationList{2, {{"axis", "Jazz", false}, {"ab", "Two", false}}}),
     Whole, Partial},
    {"play stream", readBack(PlayStream{7, "http://s/7.mp3"}), Refused, Partial},
    {"track info",
     readBack(
         TrackInfo{7, 2, 3, 0, "Title", "Album", "Artist", "h:1/covers/7.jpg", "http://h:1/a"}),
     Refused, Partial},
    {"track headlines", readBack(TrackHeadlines{7, "a\nb"}), Whole, Whole},
    {"schedule event", readBack(ScheduleEvent{1, 99}), Refused, Partial},
    {"pane spot", readBack(PaneSpot{0, "http://s", "http://p"}), Refused, Partial},
    {"banner", readBack(Banner{30, 4, "http://i", "http://l"}), Refused, Partial},
    {"banner spot", readBack(BannerSpot{4, "http://s", "http://i", "http://l"}), Refused, Partial},
    // The player's requests.
    {"echo reply", readBack(EchoReply{{7, -8}}), Refused, Partial},
    {"keep alive", readBack(KeepAlive{0xfffffff0u}), Refused, Partial},
    {"goodbye", readBack(Goodbye{}), Refused, Partial},
    {"speed class", readBack(SpeedClass{{1}}), Refused, Partial},
    {"login", readBack(Login{9, 3, "secret", "alice", "axi", 12, kClientVersion}), Refused,
     Partial},
    {"register", readBack(Register{1, 1, "alice", "pw", "a@b.c", "DSL", "25-34", "Jazz", "12345"}),
     Refused, Partial},
    {"existing account", readBack(ExistingAccount{"alice", "pw"}), Refused, Partial},
    {"tune station", readBack(TuneStation{"axis", 0}), Refused, Partial},
    {"track chosen", readBack(TrackChosen{{300}}), Refused, Partial},
    // Usage is whole records and nothing else.
    {"station usage", readBack(StationUsageReport{{{"axis", 3}, {"ab", 257}}}), Refused, Refused},
    {"my station", readBack(MyStationInfo{"Mine", "c", "Jazz", 2, {{7, 9}, {8, 3}}}), Partial,
     Partial},
    {"open user station", readBack(OpenUserStation{"bob"}), Refused, Partial},
    {"ready", readBack(Ready{}), Refused, Partial},
    {"track played", readBack(TrackPlayed{5, "axis"}), Refused, Partial},
    {"rate track", readBack(RateTrack{300, 1, -3}), Refused, Partial},
    {"review", readBack(Review{5, 4, "Subject", "one\ntwo"}), Refused, Partial},
    {"artist info", readBack(ArtistInfo{{12}}), Refused, Partial},
    {"pane event started", readBack(PaneEventStarted{{4}}), Refused, Partial},
    {"pane recall started", readBack(PaneRecallStarted{{5}}), Refused, Partial},
    {"banner request", readBack(BannerRequest{}), Refused, Partial},
    {"banner clicked", readBack(BannerClicked{{4}}), Refused, Partial},
};

TEST(WireCodec, EveryMessageReadsBackAsWritten)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.got.same);
        EXPECT_EQ(c.got.whole, Whole);
        EXPECT_EQ(c.got.oneShort, c.oneShort);
        EXPECT_EQ(c.got.oneOver, c.oneOver);
    }
}

} // namespace
} // namespace velkari::wire
