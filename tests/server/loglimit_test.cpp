/*
 * Drives a LogLimiter with a clock and an output list that the tests own, so no test sleeps. Lines
 * pushed through line() either reach the list at once or are counted, and flush() later reports
 * the counts once the clock has moved on. The fixture must outlive the limiter, whose callbacks
 * use the fixture's members.
 */
#include "loglimit.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velkari::server {
namespace {

class LogLimiterTest : public ::testing::Test
{
protected:
    std::unique_ptr<LogLimiter> make(LogLimiter::Limits limits = {})
    {
        return std::make_unique<LogLimiter>([this](const std::string& l) { out.push_back(l); },
                                            [this] { return now; }, limits);
    }
    // Matches substrings, so "line" also matches a "more lines held back" report; such counts are
    // taken before flush().
    long count(const std::string& part) const
    {
        return std::count_if(out.begin(), out.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
    }

    int64_t now = 1000;
    std::vector<std::string> out;
};

LogLimiter::Limits thirtyThenOneASecond()
{
    LogLimiter::Limits limits;
    limits.burst = 30;
    limits.perSecond = 1;
    return limits;
}

TEST_F(LogLimiterTest, AFloodingAddressIsHeldBackAndCountedWhileOthersAreHeard)
{
    auto log = make(thirtyThenOneASecond());
    const uint32_t flooder = 0x01020304, other = 0x0A000001;
    for (int i = 0; i < 1000; ++i)
        log->line(flooder, "flood " + std::to_string(i));
    log->line(other, "other player");
    EXPECT_EQ(count("flood "), 30);
    EXPECT_EQ(count("other player"), 1);
    log->flush();
    EXPECT_EQ(count("held back"), 0) << "nothing is reported before the source may write";

    now += 5000;
    log->flush();
    ASSERT_EQ(count("1.2.3.4: 970 more lines held back"), 1);
    log->line(flooder, "flood after");
    EXPECT_EQ(count("flood after"), 1);
    log->flush();
    EXPECT_EQ(count("held back"), 1) << "each count once";
}

TEST_F(LogLimiterTest, ManyAddressesTogetherShareOneAllowance)
{
    LogLimiter::Limits limits = thirtyThenOneASecond();
    limits.allBurst = 50;
    limits.maxSources = 40;
    auto log = make(limits);
    for (uint32_t source = 1; source <= 100; ++source)
        for (int i = 0; i < 5; ++i)
            log->line(source, "line");
    // Five lines stay under each source's own 30, so only allBurst stops them: 500 sent, 50
    // written, 450 held.
    EXPECT_EQ(count("line"), 50);
    now += 60000;
    log->flush();
    EXPECT_EQ(count("all addresses: 450 more lines held back"), 1);
}

TEST_F(LogLimiterTest, AddressesPastTheTrackedOnesShareOneAllowance)
{
    LogLimiter::Limits limits = thirtyThenOneASecond();
    limits.maxSources = 40;
    auto log = make(limits);
    for (uint32_t source = 1000; source < 1100; ++source)
        for (int i = 0; i < 2; ++i)
            log->line(source, "line");
    // Forty tracked sources write both lines; the other 60 send 120 and share 30, leaving 90.
    EXPECT_EQ(count("line"), 40 * 2 + 30);
    now += 60000;
    log->flush();
    EXPECT_EQ(count("other addresses: 90 more lines held back"), 1);
}

} // namespace
} // namespace velkari::server
