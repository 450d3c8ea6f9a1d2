// The secret store against a scripted Secret Service whose only item is locked:
// the lookup asks for an unlock and waits for the service's prompt. Runs on a
// private session bus (ctest starts it under dbus-run-session), where the script
// can own the service's name.

#include "platform/secretstore.h"

#include "support/coreapp.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

namespace velkari {
namespace {

// A secret as the service hands it out: (session, parameters, value, content type).
struct WireSecret
{
    QDBusObjectPath session;
    QByteArray parameters, value;
    QString contentType;
};

// Qt needs both stream operators before the type can be registered for D-Bus. The order of the
// fields is the wire format, signature (oayays), so it must not change.
QDBusArgument& operator<<(QDBusArgument& out, const WireSecret& s)
{
    out.beginStructure();
    out << s.session << s.parameters << s.value << s.contentType;
    out.endStructure();
    return out;
}

// Must mirror the writing order. The script only sends secrets, but registration asks for both
// directions.
const QDBusArgument& operator>>(const QDBusArgument& in, WireSecret& s)
{
    in.beginStructure();
    in >> s.session >> s.parameters >> s.value >> s.contentType;
    in.endStructure();
    return in;
}

using WireSecrets = QMap<QDBusObjectPath, WireSecret>;

enum class PromptAnswer
{
    Unlocks,
    // after longer than the store waits for any of the service's answers
    UnlocksLate,
    Dismissed,
    Never
};
constexpr int kServiceTimeoutMs = 1000;
constexpr int kLateAnswerMs = 2500;
constexpr int kPromptLimitMs = 4000;

// The paths all lie below /org/freedesktop/secrets, where one virtual object answers for the whole
// subtree.
const QString kItem = QStringLiteral("/org/freedesktop/secrets/collection/login/1");
const QString kPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/1");
const QString kSession = QStringLiteral("/org/freedesktop/secrets/session/1");

class ScriptedService final : public QDBusVirtualObject
{
public:
    explicit ScriptedService(QDBusConnection bus) : m_bus(bus) {}

    // Atomic because the test's thread sets and reads these while the service's own thread handles
    // messages.
    std::atomic<PromptAnswer> answer{PromptAnswer::Unlocks};
    std::atomic<bool> dismissCalled{false};

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override
    {
        const QString member = m.member();
        if (member == QLatin1String("OpenSession")) {
            reply(m, {QVariant::fromValue(QDBusVariant(QString())),
                      QVariant::fromValue(QDBusObjectPath(kSession))});
        } else if (member == QLatin1String("SearchItems")) {
            reply(m, {QVariant::fromValue(QList<QDBusObjectPath>()),
                      QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kItem)})});
        } else if (member == QLatin1String("Unlock")) {
            reply(m, {QVariant::fromValue(QList<QDBusObjectPath>()),
                      QVariant::fromValue(QDBusObjectPath(kPrompt))});
        } else if (member == QLatin1String("Prompt")) {
            reply(m, {});
            const PromptAnswer a = answer;
            if (a == PromptAnswer::Never)
                return true;
            auto complete = [this, a] {
                QDBusMessage done = QDBusMessage::createSignal(
                    kPrompt, QStringLiteral("org.freedesktop.Secret.Prompt"),
                    QStringLiteral("Completed"));
                const bool dismissed = a == PromptAnswer::Dismissed;
                const QList<QDBusObjectPath> unlocked =
                    dismissed ? QList<QDBusObjectPath>()
                              : QList<QDBusObjectPath>{QDBusObjectPath(kItem)};
                done << dismissed
                     << QVariant::fromValue(QDBusVariant(QVariant::fromValue(unlocked)));
                m_bus.send(done);
            };
            if (a != PromptAnswer::UnlocksLate) {
                complete();
                return true;
            }
            // The person takes a while to type the keyring's password.
            QMetaObject::invokeMethod(
                this, [this, complete] { QTimer::singleShot(kLateAnswerMs, this, complete); },
                Qt::QueuedConnection);
        } else if (member == QLatin1String("Dismiss")) {
            dismissCalled = true;
            reply(m, {});
        } else if (member == QLatin1String("GetSecrets")) {
            const WireSecrets secrets{
                {QDBusObjectPath(kItem),
                 {QDBusObjectPath(kSession), {}, "unlocked-pw", QStringLiteral("text/plain")}}};
            reply(m, {QVariant::fromValue(secrets)});
        } else {
            reply(m, {});
        }
        return true;
    }

private:
    void reply(const QDBusMessage& m, const QVariantList& args) { m_bus.send(m.createReply(args)); }

    QDBusConnection m_bus;
};

// The scripted service on a connection and thread of its own, as a separate
// program would be.
class ServiceThread
{
public:
    ServiceThread()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("scripted-secrets"))),
          m_service(m_bus)
    {
        // Claiming the name fails if another service on this bus owns it; the test then stops at
        // its check of registered.
        registered = m_bus.registerService(QStringLiteral("org.freedesktop.secrets")) &&
                     m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"),
                                                 &m_service, QDBusConnection::SubPath);
        // Qt calls a virtual object in the thread it lives in. With a thread of its own, the
        // service can answer while the test's thread is blocked inside lookup().
        m_service.moveToThread(&m_thread);
        m_thread.start();
    }
    ~ServiceThread()
    {
        // The thread must have finished before the members go, since a handler could otherwise
        // still be running in m_service, and a QThread must not be destroyed while it runs.
        m_thread.quit();
        m_thread.wait();
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/secrets"));
        m_bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    }
    ScriptedService& service() { return m_service; }
    bool registered = false;

private:
    QDBusConnection m_bus;
    ScriptedService m_service;
    QThread m_thread;
};

TEST(SecretServicePrompts, ALockedItemIsReadOnlyOnceThePromptUnlocksIt)
{
    if (!qEnvironmentVariableIsSet("VELKARI_TEST_PRIVATE_BUS"))
        GTEST_SKIP() << "needs a private session bus (ctest runs it under dbus-run-session)";
    test::coreApp();
    qDBusRegisterMetaType<WireSecret>();
    qDBusRegisterMetaType<WireSecrets>();
    struct Case
    {
        PromptAnswer answer;
        std::optional<std::string> found;
        bool dismissedByUs;
        int atLeastMs;
    };
    const Case cases[] = {
        {PromptAnswer::Unlocks, "unlocked-pw", false, 0},
        // The prompt waits for the person, however much longer than the service's
        // own answers may take.
        {PromptAnswer::UnlocksLate, "unlocked-pw", false, kLateAnswerMs},
        {PromptAnswer::Dismissed, std::nullopt, false, 0},
        // The user never answers: the store gives up at the prompt's limit and
        // takes the dialog down.
        {PromptAnswer::Never, std::nullopt, true, kPromptLimitMs},
    };
    ServiceThread thread;
    ASSERT_TRUE(thread.registered);
    ScriptedService* service = &thread.service();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        service->answer = c.answer;
        service->dismissCalled = false;
        KeyringSecretStore secrets(kServiceTimeoutMs, kPromptLimitMs);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(secrets.lookup("someone"), c.found);
        const auto took = std::chrono::steady_clock::now() - started;
        // Qt's coarse timers may fire up to 5 % early.
        EXPECT_GE(took, std::chrono::milliseconds(c.atLeastMs * 9 / 10));
        EXPECT_LT(took, std::chrono::milliseconds(kPromptLimitMs + 2000));
        EXPECT_EQ(service->dismissCalled, c.dismissedByUs);
    }
}

} // namespace
} // namespace velkari
