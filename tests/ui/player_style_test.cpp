// The player's look on the stock widgets: no window a user reaches keeps the
// toolkit's white or light grey surfaces, and buttons and menus answer the pointer
// as the face's keys and glass labels do.

#include "support/scopedplayerlook.h"
#include "ui/message_dialog.h"
#include "ui/style/player_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace velkari {
namespace {

// Renders widgets off screen under a default PlayerLook and judges the result by pixel colour. The
// fixture puts the look in force around each test, grabbed() turns a widget into an image, and the
// tests either measure the share of stock colours in it or sample single pixels. The same look
// object supplies the colours expected of the menu, so those checks follow its values.
const PlayerLook kLook;

class PlayerStyleTest : public ::testing::Test
{
protected:
    // Being a member, it is built before the test body and destroyed after it, so it outlives the
    // widgets the body creates as locals.
    test::ScopedPlayerLook look{kLook};
};

// The share of a picture's pixels in the toolkit's stock surface colours.
double stockSurfaceShare(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qsizetype stock = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            // The top byte is masked off because pixel() returns it set to 0xff for RGB32, and the
            // comparisons below are on colour alone.
            const QRgb p = rgb.pixel(x, y) & 0xffffff;
            stock += p == 0xffffff || p == 0xefefef ? 1 : 0;
        }
    return double(stock) / double(rgb.width() * rgb.height());
}

QImage grabbed(QWidget& w, const QSize& size)
{
    w.resize(size);
    // Styles polish a widget at its first show, and these are never shown, so it is asked for here
    // before the picture is taken.
    w.ensurePolished();
    return w.grab().toImage();
}

TEST_F(PlayerStyleTest, NoStockWidgetKeepsAWhiteOrGreySurface)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        // A factory rather than a widget, so each one is created in its own turn of the loop and
        // gone before the next.
        std::function<std::unique_ptr<QWidget>()> make;
        QSize size;
    };
    const Case cases[] = {
        {"menu",
         [] {
             auto m = std::make_unique<QMenu>();
             m->addAction(QStringLiteral("About"));
             m->addAction(QStringLiteral("Options..."))->setCheckable(true);
             m->addSeparator();
             m->addAction(QStringLiteral("Exit"));
             return m;
         },
         {160, 90}},
        {"list",
         [] {
             auto l = std::make_unique<QListWidget>();
             l->addItems({QStringLiteral("1. one.mp3"), QStringLiteral("2. two.mp3")});
             l->setCurrentRow(1);
             return l;
         },
         {200, 120}},
        {"line edit",
         [] { return std::make_unique<QLineEdit>(QStringLiteral("demo")); },
         {160, 24}},
        {"combo box",
         [] {
             auto c = std::make_unique<QComboBox>();
             c->addItem(QStringLiteral("56 kbps"));
             return c;
         },
         {160, 24}},
        {"check box",
         [] {
             auto c = std::make_unique<QCheckBox>(QStringLiteral("Enable EQ"));
             c->setChecked(true);
             return c;
         },
         {120, 24}},
        {"scroll bar", [] { return std::make_unique<QScrollBar>(Qt::Vertical); }, {16, 160}},
        {"file dialog",
         [&dir] {
             auto d = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Open"), dir.path());
             return d;
         },
         {600, 400}},
        {"message box",
         [] {
             return std::make_unique<CMessageDialog>(QStringLiteral("Velkari"),
                                                     QStringLiteral("Cannot Open Input"));
         },
         {260, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w = c.make();
        // A small share is allowed, since text and marks may use these colours too. At 160 by 24
        // there are 3840 pixels, so 115 stock ones pass and 116 fail.
        EXPECT_LT(stockSurfaceShare(grabbed(*w, c.size)), 0.03);
    }
}

TEST_F(PlayerStyleTest, ButtonsLightUnderThePointerAndSinkWhenPressed)
{
    QPushButton button(QStringLiteral("OK"));
    const auto level = [&button] {
        const QImage image = grabbed(button, {80, 24});
        // Sampled near the left edge at half height, clear of the short centred caption, so the
        // background is what gets measured.
        return QColor(image.pixel(5, image.height() / 2)).lightness();
    };
    const int resting = level();
    button.setAttribute(Qt::WA_UnderMouse, true);
    const int hovered = level();
    // Hover is cleared before pressing, so the third reading shows the pressed state alone.
    button.setAttribute(Qt::WA_UnderMouse, false);
    button.setDown(true);
    const int pressed = level();
    EXPECT_GT(hovered, resting);
    EXPECT_LT(pressed, resting);
}

TEST_F(PlayerStyleTest, TheHoveredMenuItemIsLitLikeTheGlass)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Move"));
    QAction* hovered = menu.addAction(QStringLiteral("Minimize"));
    // The menu is laid out at its full size first, as the item rectangles used below are positions
    // in the grabbed picture.
    menu.adjustSize();
    menu.setActiveAction(hovered);
    const QImage image = menu.grab().toImage();
    const QRect item = menu.actionGeometry(hovered);
    // Three pixels in from the item's right end lies past its short text, on plain background.
    EXPECT_EQ(QColor(image.pixel(item.right() - 3, item.center().y())).name(), kLook.glass.name());
    const QRect other = menu.actionGeometry(menu.actions().front());
    EXPECT_EQ(QColor(image.pixel(other.right() - 3, other.center().y())).name(),
              kLook.dialog.name());
}

} // namespace
} // namespace velkari
