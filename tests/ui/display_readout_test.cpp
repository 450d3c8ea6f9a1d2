// The time as the display's reading says it to assistive technology.

#include "ui/display_readout.h"

#include <gtest/gtest.h>

namespace velkari::test {
namespace {

TEST(ReadoutTime, SaysMinutesAndTwoDigitSecondsPlayedOrRemaining)
{
    const struct
    {
        // An absent time gives empty text in both modes, while a time of zero is still spoken as
        // "0:00 played".
        std::optional<TimeReadout> time;
        bool remaining;
        // Only seconds are padded, and minutes never roll over into hours: {125, 59} stays
        // "125:59".
        const char* said;
    } cases[] = {
        {std::nullopt, false, ""},
        {std::nullopt, true, ""},
        {TimeReadout{3, 7}, false, "3:07 played"},
        {TimeReadout{3, 7}, true, "3:07 remaining"},
        {TimeReadout{0, 0}, false, "0:00 played"},
        {TimeReadout{125, 59}, true, "125:59 remaining"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadoutTimeText(c.time, c.remaining).toStdString(), c.said) << c.said;
}

} // namespace
} // namespace velkari::test
