// A quit from outside on a plain window: what is open closes, and so does what
// a close opens, before the quit is done.

#include "ui/outside_quit.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velkari::test {
namespace {

TEST(OutsideQuit, CancelsWhatACancelOpensBeforeItIsDone)
{
    QWidget window;
    window.show();
    std::vector<std::string> steps;
    QEventLoop loop;
    OutsideQuit quit(window, [&] {
        steps.push_back("done");
        loop.quit();
    });
    QTimer::singleShot(0, &window, [&] {
        QDialog first(&window);
        // Cancelled, it asks something more, as a form that loses its input would.
        QObject::connect(&first, &QDialog::rejected, &window, [&] {
            QDialog second(&window);
            steps.push_back(second.exec() == QDialog::Rejected ? "second cancelled"
                                                               : "second accepted");
        });
        QTimer::singleShot(0, &first, [&] {
            quit.start();
            quit.start(); // a second signal changes nothing
        });
        steps.push_back(first.exec() == QDialog::Rejected ? "first cancelled" : "first accepted");
    });
    QTimer::singleShot(20000, &loop, [&] {
        steps.push_back("gave up");
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top))
                d->done(QDialog::Accepted);
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(quit.started());
    EXPECT_EQ(steps, (std::vector<std::string>{"second cancelled", "first cancelled", "done"}));
}

} // namespace
} // namespace velkari::test
