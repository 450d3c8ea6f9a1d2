// The production prompts as a person sees them: message boxes and notices take the
// dialog colour with white texts, like every other window of the player, and show
// their texts as typed.

#include "support/fakeclock.h"
#include "support/qtapp.h"
#include "ui/qtprompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace velkari {
namespace {

const QColor kDialogColour(58, 62, 70);

// Colours start out invalid, so a field that lookThenClose() never fills matches no expected
// colour.
struct Seen
{
    QColor window;
    QColor corner;
    QColor text;
};

// Answers the next modal window after looking at it.
void lookThenClose(Seen& seen)
{
    // Must be armed before the box opens: the call that shows the box does not return until it is
    // closed, and this runs inside the box's own event loop. seen is held by reference and has to
    // live until then.
    QTimer::singleShot(0, [&seen] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        seen.window = w->palette().color(QPalette::Window);
        // Taken from the rendered widget, so it catches a palette that is set but not painted.
        seen.corner = w->grab().toImage().pixelColor(2, 2);
        if (auto* label = w->findChild<QLabel*>())
            seen.text = label->palette().color(QPalette::WindowText);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
}

TEST(QtPrompts, BoxesAndNoticesWearTheDialogColour)
{
    test::qtApp();
    test::FakeClock clock;
    QtPrompts prompts(clock);
    prompts.setParent(nullptr, kDialogColour);
    const std::function<void()> shows[] = {
        [&] { prompts.messageBox("Cannot Open Input"); },
        [&] { prompts.notice("Connecting to the service"); },
    };
    for (const auto& show : shows) {
        Seen seen;
        lookThenClose(seen);
        show();
        EXPECT_EQ(seen.window, kDialogColour);
        EXPECT_EQ(seen.corner, kDialogColour) << "the background is painted";
        EXPECT_EQ(seen.text, QColor(Qt::white));
    }
}

TEST(QtPrompts, TextsShowAsTypedWithTheirLineBreaks)
{
    test::qtApp();
    test::FakeClock clock;
    QtPrompts prompts(clock);
    // Holds tags, an ampersand and line breaks, which a label that guesses its format could take
    // for markup.
    const std::string text = "artist - <img src=\"/etc/x.png\"><b>Loud</b>\ntitle - A & B\n";
    const std::function<void()> shows[] = {
        [&] { prompts.messageBox(text); },
        [&] { prompts.notice(text); },
    };
    for (const auto& show : shows) {
        QString shown;
        // Starts as AutoText, so PlainText can only come from the label found below.
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            for (QLabel* label : w->findChildren<QLabel*>()) {
                // A box may hold other labels; the right one is told by a piece of the test's
                // text.
                if (label->text().contains(QStringLiteral("title - "))) {
                    shown = label->text();
                    format = label->textFormat();
                }
            }
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
        show();
        EXPECT_EQ(shown, QString::fromStdString(text));
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST(QtPrompts, TextStartsAtTheMarginAndOnePlainOkEndsTheBox)
{
    test::qtApp();
    test::FakeClock clock;
    QtPrompts prompts(clock);
    const std::function<void()> shows[] = {
        [&] { prompts.messageBox("Cannot Open Input\nThis kind of input is not supported"); },
        [&] { prompts.notice("Connecting to the service"); },
    };
    for (const auto& show : shows) {
        // The start values differ from each other, so a run in which neither is filled in fails
        // the comparison instead of matching by chance.
        int textLeft = -1;
        int margin = -2;
        QStringList buttons;
        bool icon = false;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            // Lays the box out first, as positions read before that might not be the final ones.
            w->adjustSize();
            // Both test texts begin with C, which picks the text's label out of the rest.
            for (QLabel* label : w->findChildren<QLabel*>())
                if (label->text().startsWith(QLatin1Char('C')))
                    textLeft = label->geometry().left();
            margin = w->layout()->contentsMargins().left();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                buttons << b->text();
                // Stays true once a button with an icon has been seen.
                icon = icon || !b->icon().isNull();
            }
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
        show();
        EXPECT_EQ(textLeft, margin) << "no empty icon column before the text";
        // The whole list is compared, so a second button or a mnemonic mark in the text fails too.
        EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
        EXPECT_FALSE(icon);
    }
}

} // namespace
} // namespace velkari
