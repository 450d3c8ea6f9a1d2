#pragma once
// One QCoreApplication per test program, made on first use, for tests that need
// posted events delivered. Call from the test's (main) thread.

#include <QCoreApplication>
#include <chrono>
#include <functional>

namespace velkari::test {

inline QCoreApplication& coreApp()
{
    if (auto* app = QCoreApplication::instance())
        return *app;
    static int argc = 1;
    static char name[] = "velkari-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Delivers posted events until `done` holds or `timeout` passes; returns `done()`.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    coreApp();
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace velkari::test
