#pragma once
// Widget tests need one QApplication for the whole test program.

#include <QApplication>

namespace velkari::test {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "velkari-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace velkari::test
