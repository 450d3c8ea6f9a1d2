// The window's menus on a plain widget: every item carries its command, the rate
// items check one at a time, and the MyStation item shows a title as it is.

#include "ui/player_menus.h"
#include "ui/window_menus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

TEST(WindowMenus, EveryItemCarriesItsCommand)
{
    QWidget window;
    WindowMenus menus(window);
    for (std::span<const MenuItem> menu : kDropMenus) {
        for (const MenuItem& item : menu) {
            if (item.id == 0)
                continue;
            QAction* a = menus.action(item.id);
            ASSERT_NE(a, nullptr) << item.text;
            EXPECT_EQ(a->isCheckable(), isRateCommand(item.id)) << item.text;
        }
    }
    EXPECT_EQ(menus.action(CmdSystemAbout), nullptr)
        << "About player comes with the window's initialisation";
    QAction* about = menus.addAboutPlayer();
    EXPECT_EQ(menus.action(CmdSystemAbout), about);
    EXPECT_EQ(menus.system().actions().back(), about);
    EXPECT_EQ(menus.action(0), nullptr);
}

TEST(WindowMenus, ARatingChecksItsItemOnly)
{
    QWidget window;
    WindowMenus menus(window);
    for (int rating : {10, 0, 7, -1, 11}) {
        menus.checkRating(rating);
        for (int id = CmdRate10; id <= CmdRate0; ++id)
            EXPECT_EQ(menus.action(id)->isChecked(), rateOf(id) == rating)
                << "rating " << rating << " item " << rateOf(id);
    }
}

TEST(WindowMenus, TheMyStationItemKeepsATitlesAmpersands)
{
    QWidget window;
    WindowMenus menus(window);
    menus.setMyStationText(QStringLiteral("Add Simon & Garfunkel"));
    EXPECT_EQ(menus.action(CmdAddToMyStation)->text(), QStringLiteral("Add Simon && Garfunkel"));
}

} // namespace
} // namespace velkari::test
