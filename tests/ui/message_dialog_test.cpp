#include "ui/message_dialog.h"

#include "support/qtapp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace velkari {
namespace {

// A server notice of 8 KB, and one line without a space as wide as several
// screens: the box stays on the screen with its OK button, and the whole text is
// in it, to be scrolled through. A short message shows as before, without scrolling.
TEST(MessageDialog, FitsTheScreenAndScrollsWhatDoesNot)
{
    test::qtApp();
    QString notice;
    for (int i = 0; notice.size() < 8192; ++i)
        notice +=
            QStringLiteral("Line %1 of the service's very long notice to its listeners.\n").arg(i);
    const QString wide = QString(3000, QLatin1Char('W'));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QString& text : {notice, wide}) {
        CMessageDialog box(QStringLiteral("Velkari"), text);
        box.show();
        QApplication::processEvents();
        EXPECT_LE(box.frameGeometry().height(), screen.height());
        EXPECT_LE(box.frameGeometry().width(), screen.width());
        const QRect ok(box.okButton()->mapTo(&box, QPoint(0, 0)), box.okButton()->size());
        EXPECT_TRUE(box.rect().contains(ok)) << "the OK button is outside the box";
        EXPECT_NE(box.findChild<QScrollArea*>(), nullptr);
        EXPECT_EQ(box.text(), text);
    }

    CMessageDialog small(QStringLiteral("Velkari"), QStringLiteral("You must be connected."));
    small.show();
    QApplication::processEvents();
    EXPECT_EQ(small.findChild<QScrollArea*>(), nullptr);
    EXPECT_LT(small.height(), 200);
}

} // namespace
} // namespace velkari
