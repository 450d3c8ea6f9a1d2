#include "app/qtprompts.h"

#include "platform/clock.h"

#include <QMessageBox>
#include <QTimer>

namespace velkari {

void QtPrompts::messageBox(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velkari"), QString::fromStdString(text),
                    QMessageBox::Ok, m_parent);
    box.exec();
}

NoticeResult QtPrompts::notice(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Yo"), QString::fromStdString(text),
                    QMessageBox::Ok, m_parent);
    // Cancels itself once the clock has moved on by more than 14 whole seconds.
    const std::time_t opened = m_clock.seconds();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &box, [&] {
        if (m_clock.seconds() - opened > 14)
            box.reject();
    });
    timer.start(50);
    return box.exec() == QMessageBox::Ok ? NoticeResult::Ok : NoticeResult::Cancel;
}

} // namespace velkari
