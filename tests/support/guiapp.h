#pragma once
// Text measuring and queued calls need a Qt application object; tests that use
// either call ensureGuiApplication() first (one per process, never destroyed).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <functional>

namespace velkari::test {

inline void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velkari-test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// Runs queued events until done() holds or the time runs out (real I/O only).
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace velkari::test
