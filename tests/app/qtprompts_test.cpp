// The production prompts as a person sees them: message boxes and notices take the
// dialog colour with white texts, like every other window of the player.

#include "app/qtprompts.h"
#include "support/fakeclock.h"
#include "support/qtapp.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace velkari {
namespace {

const QColor kDialogColour(58, 62, 70);

struct Seen
{
    QColor window;
    QColor corner;
    QColor text;
};

// Answers the next modal window after looking at it.
void lookThenClose(Seen& seen)
{
    QTimer::singleShot(0, [&seen] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        seen.window = w->palette().color(QPalette::Window);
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

} // namespace
} // namespace velkari
