#include "link.h"

#include <gtest/gtest.h>

namespace velkari::server {
namespace {

Frame frame(int8_t type, int32_t seq)
{
    return Frame{type, seq, {}};
}

TEST(Link, HandlesOnlyTheNextNumber)
{
    Link link;
    using V = Link::Verdict;
    struct Step
    {
        int32_t seq;
        V verdict;
    } steps[] = {
        {2, V::Early},                     // 1 is missing: wait for it in order
        {1, V::Handle}, {1, V::Duplicate}, // a repeat is acknowledged again, not handled
        {2, V::Handle}, {4, V::Early},     {3, V::Handle}, {4, V::Handle}, {-5, V::Duplicate},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.seq);
        EXPECT_EQ(link.receive(frame(8, s.seq), 0), s.verdict);
    }
    EXPECT_EQ(link.lastInboundSeq(), 4);
}

TEST(Link, ResendsUntilAcknowledgedAndCallsItLostAfterFive)
{
    const int64_t r = kResendAfterMs;
    Link link;
    std::vector<uint8_t> first = link.send(welcome(1), 0);
    link.send(welcome(2), r / 2);
    EXPECT_EQ(first[1], 1); // numbered from 1
    EXPECT_EQ(link.pendingCount(), 2u);

    EXPECT_TRUE(link.due(r - 1).datagrams.empty());
    auto due = link.due(r);
    ASSERT_EQ(due.datagrams.size(), 1u);
    EXPECT_EQ(due.datagrams[0], first);

    // The acknowledgement of the second leaves only the first pending.
    EXPECT_EQ(link.receive(frame(0, 2), r + 100), Link::Verdict::Acked);
    EXPECT_EQ(link.receive(frame(0, 99), r + 100), Link::Verdict::Acked); // unknown: ignored
    EXPECT_EQ(link.pendingCount(), 1u);

    for (int64_t t : {2 * r, 3 * r, 4 * r})
        EXPECT_EQ(link.due(t).datagrams.size(), 1u) << t;
    EXPECT_FALSE(link.due(5 * r - 1).lost);
    Link::Due late = link.due(5 * r); // five sends, and the time of one more
    EXPECT_TRUE(late.lost);
    EXPECT_EQ(late.datagrams, std::vector<std::vector<uint8_t>>{first}); // and still going
}

TEST(Link, AnAcknowledgedMessageIsNotSentAgain)
{
    Link link;
    link.send(welcome(1), 0);
    link.receive(frame(0, 1), 10);
    EXPECT_EQ(link.pendingCount(), 0u);
    EXPECT_TRUE(link.due(100000).datagrams.empty());
    EXPECT_FALSE(link.due(100000).lost);
}

} // namespace
} // namespace velkari::server
