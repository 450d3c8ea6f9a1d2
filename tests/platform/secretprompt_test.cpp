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

// What follows a Prompt call: Unlocks sends Completed with the item, Dismissed sends it with the
// dismissed flag and an empty list, and Never sends no signal.
enum class PromptAnswer
{
    Unlocks,
    Dismissed,
    Never
};

// The paths all lie below /org/freedesktop/secrets, where one virtual object answers for the whole
// subtree.
const QString kItem = QStringLiteral("/org/freedesktop/secrets/collection/login/1");
const QString kPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/1");
const QString kSession = QStringLiteral("/org/freedesktop/secrets/session/1");

// Answers by member name alone, whatever the path, interface or arguments. A successful lookup
// goes through SearchItems, Unlock, Prompt, the Completed signal and then GetSecrets.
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
            // The first list holds unlocked items, the second locked ones. With the item in the
            // second, the store has to ask for an unlock.
            reply(m, {QVariant::fromValue(QList<QDBusObjectPath>()),
                      QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kItem)})});
        } else if (member == QLatin1String("Unlock")) {
            // An empty list together with a prompt path means that nothing is unlocked until the
            // prompt has completed.
            reply(m, {QVariant::fromValue(QList<QDBusObjectPath>()),
                      QVariant::fromValue(QDBusObjectPath(kPrompt))});
        } else if (member == QLatin1String("Prompt")) {
            // The reply goes out before the signal, and one connection keeps its messages in
            // order, so the caller sees its call return before Completed arrives.
            reply(m, {});
            if (answer != PromptAnswer::Never) {
                QDBusMessage done = QDBusMessage::createSignal(
                    kPrompt, QStringLiteral("org.freedesktop.Secret.Prompt"),
                    QStringLiteral("Completed"));
                const bool dismissed = answer == PromptAnswer::Dismissed;
                const QList<QDBusObjectPath> unlocked =
                    dismissed ? QList<QDBusObjectPath>()
                              : QList<QDBusObjectPath>{QDBusObjectPath(kItem)};
                // The signal's second argument is itself a D-Bus variant, so the list is wrapped
                // in a QDBusVariant; sent bare, it would change the signature.
                done << dismissed
                     << QVariant::fromValue(QDBusVariant(QVariant::fromValue(unlocked)));
                m_bus.send(done);
            }
        } else if (member == QLatin1String("Dismiss")) {
            // Set before the reply, so that whoever has received the reply finds the flag set.
            dismissCalled = true;
            reply(m, {});
        } else if (member == QLatin1String("GetSecrets")) {
            const WireSecrets secrets{
                {QDBusObjectPath(kItem),
                 {QDBusObjectPath(kSession), {}, "unlocked-pw", QStringLiteral("text/plain")}}};
            reply(m, {QVariant::fromValue(secrets)});
        } else {
            // Other calls get an empty reply, so the caller does not sit waiting for a timeout.
            reply(m, {});
        }
        // True tells Qt the message was handled; false would make it answer with an error of its
        // own.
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
    // Qt can only marshal registered types, so this comes before any secret is sent.
    qDBusRegisterMetaType<WireSecret>();
    qDBusRegisterMetaType<WireSecrets>();
    struct Case
    {
        PromptAnswer answer;
        std::optional<std::string> found;
        bool dismissedByUs;
    };
    const Case cases[] = {
        {PromptAnswer::Unlocks, "unlocked-pw", false},
        {PromptAnswer::Dismissed, std::nullopt, false},
        // The user never answers: the store gives up in its time and takes the
        // dialog down.
        {PromptAnswer::Never, std::nullopt, true},
    };
    ServiceThread thread;
    ASSERT_TRUE(thread.registered);
    ScriptedService* service = &thread.service();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Set while the service is idle between lookups, so each case runs with one answer from
        // start to end.
        service->answer = c.answer;
        service->dismissCalled = false;
        KeyringSecretStore secrets(1000);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(secrets.lookup("someone"), c.found);
        // The bound matters for the unanswered prompt: lookup() has to return by itself, without
        // any signal from the service.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(service->dismissCalled, c.dismissedByUs);
    }
}

} // namespace
} // namespace velkari
