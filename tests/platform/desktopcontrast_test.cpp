// The desktop's contrast as a scripted portal on a private session bus tells it: the
// first answer, a change the portal signals, and a look-alike signal from someone
// else, which is not the portal's word.

#include "platform/desktopcontrast.h"
#include "support/coreapp.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace velkari {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");

QDBusMessage changeSignal(const QString& key, uint contrast)
{
    QDBusMessage s = QDBusMessage::createSignal(kPath, kSettings, QStringLiteral("SettingChanged"));
    s << QStringLiteral("org.freedesktop.appearance") << key
      << QVariant::fromValue(QDBusVariant(QVariant::fromValue(contrast)));
    return s;
}

// Answers Read as the portal does: the value in a variant in a variant.
class ScriptedPortal final : public QDBusVirtualObject
{
public:
    explicit ScriptedPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override
    {
        if (m.member() != QLatin1String("Read"))
            return false;
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))));
        m_bus.send(m.createReply({QVariant::fromValue(QDBusVariant(inner))}));
        return true;
    }

private:
    QDBusConnection m_bus;
};

bool eventually(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(DesktopContrast, ThePortalsAnswerAndItsChangesCountAndNobodyElses)
{
    if (!qEnvironmentVariableIsSet("VELKARI_TEST_PRIVATE_BUS"))
        GTEST_SKIP() << "needs a private session bus (ctest runs it under dbus-run-session)";
    test::coreApp();
    // The portal on a connection and thread of its own, as a separate program would be.
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    ScriptedPortal portal(portalBus);
    ASSERT_TRUE(portalBus.registerService(kPortal));
    ASSERT_TRUE(portalBus.registerVirtualObject(kPath, &portal));
    QThread thread;
    portal.moveToThread(&thread);
    thread.start();

    DesktopContrastWatch watch;
    std::vector<bool> told;
    QObject::connect(&watch, &DesktopContrastWatch::changed,
                     [&](bool high) { told.push_back(high); });
    EXPECT_TRUE(eventually([&] { return watch.highContrast().has_value(); }));
    EXPECT_EQ(watch.highContrast(), true);

    portalBus.send(changeSignal(QStringLiteral("contrast"), 0));
    EXPECT_TRUE(eventually([&] { return watch.highContrast() == false; }));

    // Another key, and the same signal from a client that is not the portal.
    portalBus.send(changeSignal(QStringLiteral("color-scheme"), 1));
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    other.send(changeSignal(QStringLiteral("contrast"), 1));
    eventually([] { return false; }, 500);
    EXPECT_EQ(watch.highContrast(), false);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    thread.quit();
    thread.wait();
    portalBus.unregisterObject(kPath);
    portalBus.unregisterService(kPortal);
}

} // namespace
} // namespace velkari
