/*
 * Moves a fake clock by hand to pin the limit on an unanswered new-version dialog: still open at
 * 29 seconds, closed as rejected at 30, with checkTimeout called directly instead of waiting.
 */
#include "ui/account/newplayer_dialog.h"

#include "support/fakeclock.h"
#include "support/qtapp.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(NewPlayerDialog, LeftAloneForThirtySecondsItClosesAsCancelAndThePlayerStays)
{
    test::qtApp();
    test::FakeClock clock;
    NewPlayerDialog dialog("outdated", clock, QColor(50, 50, 80));
    dialog.show();
    clock.advanceSeconds(29);
    dialog.checkTimeout();
    EXPECT_TRUE(dialog.isVisible());
    clock.advanceSeconds(1);
    dialog.checkTimeout();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "nobody chose to download and quit";
}

} // namespace
} // namespace velkari
