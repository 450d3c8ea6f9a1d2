// Every menu item gets an accelerator, and the texts it was given stay as they are.

#include "ui/menu_mnemonics.h"
#include "window_fixture.h"

#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

namespace velkari {
namespace {

// Checks WithMnemonics on plain lists of texts first, then through the menus of a real window. The
// table pairs each input list with the whole list expected back, in the same order, so a text's
// letter is judged together with its neighbours' choices. The window test looks for a marker in
// each item's text and leaves open which letter carries it.
struct Case
{
    const char* name;
    QStringList texts;
    QStringList expected;
};

TEST(MenuMnemonics, EachItemTakesAFreeCharacterAndKeepsItsOwn)
{
    // For "10", "1" and "0", the one-character texts have a single candidate each and claim 1 and
    // 0; "10" then finds nothing free and repeats 1.
    const Case cases[] = {
        {"the main menu: own accelerators stay, About takes a free letter",
         {"About", "&Options...", "&Stations...\tS", "Open &URL...\tCtrl+L", "E&xit\tCtrl+Q"},
         {"&About", "&Options...", "&Stations...\tS", "Open &URL...\tCtrl+L", "E&xit\tCtrl+Q"}},
        {"a taken first letter passes to the next free one",
         {"&Add track to Mystation", "Edit Mystation...", "Broadcast Mystation..."},
         {"&Add track to Mystation", "&Edit Mystation...", "&Broadcast Mystation..."}},
        {"clashing words",
         {"Review Artist...", "Read reviews..."},
         {"&Review Artist...", "R&ead reviews..."}},
        {"the fewest choices choose first; a text with none free shares one",
         {"10", "1", "0"},
         {"&10", "&1", "&0"}},
        {"an ampersand of the text is no accelerator",
         {"Rock && Roll", "Rhythm"},
         {"&Rock && Roll", "R&hythm"}},
        {"a text with no Latin letter gets one in brackets, before the shortcut",
         {"ファイルを開く\tCtrl+O", "&Stations"},
         {"ファイルを開く(&A)\tCtrl+O", "&Stations"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithMnemonics(c.texts), c.expected) << c.name;
}

TEST(MenuMnemonics, TheFacesMenusShowWithAnAcceleratorOnEveryItem)
{
    test::WindowWorld w;
    for (QMenu* menu : {&w.window->mainMenu(), &w.window->rateMenu(), &w.window->myStationMenu(),
                        &w.window->systemMenu()}) {
        // exec() blocks in its own event loop, so the close is queued beforehand and runs once
        // that loop turns. Without it the test would hang here.
        QTimer::singleShot(0, menu, [menu] { menu->close(); });
        menu->exec(QPoint(0, 0));
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                EXPECT_TRUE(a->text().contains(QRegularExpression(QStringLiteral("&[^&]"))))
                    << a->text().toStdString();
            }
        }
    }
}

} // namespace
} // namespace velkari
