#include "platform/secretstore.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <chrono>
#include <thread>

// The Secret Service spoken over the session bus the player already holds for the
// desktop's media controls: a client library for it would bring its own bus, main
// loop and crypto libraries and three threads into every player, for one lookup at
// start. The items are those the desktop's own tools make for this schema, so a
// password stored by an earlier version is found.

namespace velkari {

namespace {

using Clock = std::chrono::steady_clock;
using Attributes = QMap<QString, QString>;

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kNoPrompt = QStringLiteral("/");
constexpr int kDismissMs = 500;

// Waits for a prompt's one Completed signal.
class PromptWaiter : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    bool dismissed = true;
    QDBusVariant result;
    QEventLoop loop;

public Q_SLOTS:
    void completed(bool wasDismissed, const QDBusVariant& value)
    {
        done = true;
        dismissed = wasDismissed;
        result = value;
        loop.quit();
    }
};

QList<QDBusObjectPath> pathsOf(const QVariant& v)
{
    return qdbus_cast<QList<QDBusObjectPath>>(v);
}

// One conversation with the Secret Service. Its calls share one deadline; the
// time a person spends answering a prompt does not count against it.
class SecretService
{
public:
    SecretService(int timeoutMs, int promptLimitMs, const std::string& user)
        : m_bus(QDBusConnection::sessionBus()),
          m_deadline(Clock::now() + std::chrono::milliseconds(timeoutMs)),
          m_promptLimit(promptLimitMs)
    {
        qDBusRegisterMetaType<Attributes>();
        m_attributes.insert(QStringLiteral("user"), QString::fromStdString(user));
        // The schema's name, as the desktop's tools match it.
        m_attributes.insert(QStringLiteral("xdg:schema"),
                            QStringLiteral("org.velkari.Player.Password"));
    }

    // Closed even when the time is up, without waiting for the answer.
    ~SecretService()
    {
        if (!m_session.path().isEmpty())
            m_bus.send(QDBusMessage::createMethodCall(
                kService, m_session.path(), QStringLiteral("org.freedesktop.Secret.Session"),
                QStringLiteral("Close")));
    }

    // The secret travels in the clear over the user's own session bus, which any
    // of the user's programs could ask the service for anyway.
    bool open()
    {
        if (!m_bus.isConnected())
            return false;
        const auto reply =
            call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                 {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (!reply || reply->arguments().size() < 2)
            return false;
        m_session = reply->arguments().at(1).value<QDBusObjectPath>();
        return !m_session.path().isEmpty();
    }

    // The matching items, unlocked first (asking the user to unlock the others).
    QList<QDBusObjectPath> items()
    {
        const auto reply = call(kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
                                {QVariant::fromValue(m_attributes)});
        if (!reply || reply->arguments().size() < 2)
            return {};
        QList<QDBusObjectPath> found = pathsOf(reply->arguments().at(0));
        const QList<QDBusObjectPath> locked = pathsOf(reply->arguments().at(1));
        if (!locked.isEmpty())
            found += unlock(locked);
        return found;
    }

    std::optional<std::string> secretOf(const QDBusObjectPath& item)
    {
        const auto reply = call(
            kServicePath, kServiceInterface, QStringLiteral("GetSecrets"),
            {QVariant::fromValue(QList<QDBusObjectPath>{item}), QVariant::fromValue(m_session)});
        if (!reply || reply->arguments().isEmpty())
            return std::nullopt;
        // a{o(oayays)}: item -> (session, parameters, value, content type)
        const QDBusArgument map = reply->arguments().at(0).value<QDBusArgument>();
        std::optional<std::string> secret;
        map.beginMap();
        while (!map.atEnd()) {
            QDBusObjectPath path, session;
            QByteArray parameters, value;
            QString contentType;
            map.beginMapEntry();
            map >> path;
            map.beginStructure();
            map >> session >> parameters >> value >> contentType;
            map.endStructure();
            map.endMapEntry();
            if (path == item)
                secret = value.toStdString();
        }
        map.endMap();
        return secret;
    }

    bool store(const std::string& secret)
    {
        const QString collection = defaultCollection();
        if (collection.isEmpty())
            return false;
        QVariantMap properties;
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"),
                          QStringLiteral("Velkari account password"));
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                          QVariant::fromValue(m_attributes));
        QDBusArgument value;
        value.beginStructure();
        value << m_session << QByteArray() << QByteArray::fromStdString(secret)
              << QStringLiteral("text/plain");
        value.endStructure();
        const auto reply =
            call(collection, QStringLiteral("org.freedesktop.Secret.Collection"),
                 QStringLiteral("CreateItem"), {properties, QVariant::fromValue(value), true});
        if (!reply || reply->arguments().size() < 2)
            return false;
        if (reply->arguments().at(0).value<QDBusObjectPath>().path() != kNoPrompt)
            return true;
        return prompt(reply->arguments().at(1).value<QDBusObjectPath>()).has_value();
    }

    bool remove(const QDBusObjectPath& item)
    {
        const auto reply = call(item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
                                QStringLiteral("Delete"), {});
        return reply && !reply->arguments().isEmpty() &&
               prompt(reply->arguments().at(0).value<QDBusObjectPath>()).has_value();
    }

private:
    std::optional<QDBusMessage> call(const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& args)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(args);
        QDBusMessage reply = m_bus.call(message, QDBus::Block, int(left.count()));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply;
    }

    // Nothing when the user dismissed it or the time ran out; the prompt's result
    // when it completed, or when none was needed ("/").
    std::optional<QDBusVariant> prompt(const QDBusObjectPath& path)
    {
        if (path.path() == kNoPrompt)
            return QDBusVariant();
        PromptWaiter waiter;
        const QString interface = QStringLiteral("org.freedesktop.Secret.Prompt");
        m_bus.connect(kService, path.path(), interface, QStringLiteral("Completed"), &waiter,
                      SLOT(completed(bool, QDBusVariant)));
        if (call(path.path(), interface, QStringLiteral("Prompt"), {QString()})) {
            // The person at the desktop answers this, not the service.
            const auto askedAt = Clock::now();
            QTimer::singleShot(m_promptLimit, &waiter.loop, &QEventLoop::quit);
            if (!waiter.done)
                waiter.loop.exec();
            m_deadline += Clock::now() - askedAt;
            // Out of time: the service's dialog does not stay up for a caller that
            // gave up.
            if (!waiter.done)
                m_bus.call(QDBusMessage::createMethodCall(kService, path.path(), interface,
                                                          QStringLiteral("Dismiss")),
                           QDBus::Block, kDismissMs);
        }
        m_bus.disconnect(kService, path.path(), interface, QStringLiteral("Completed"), &waiter,
                         SLOT(completed(bool, QDBusVariant)));
        if (!waiter.done || waiter.dismissed)
            return std::nullopt;
        return waiter.result;
    }

    QList<QDBusObjectPath> unlock(const QList<QDBusObjectPath>& objects)
    {
        const auto reply = call(kServicePath, kServiceInterface, QStringLiteral("Unlock"),
                                {QVariant::fromValue(objects)});
        if (!reply || reply->arguments().size() < 2)
            return {};
        QList<QDBusObjectPath> unlocked = pathsOf(reply->arguments().at(0));
        if (const auto result = prompt(reply->arguments().at(1).value<QDBusObjectPath>()))
            unlocked += pathsOf(result->variant());
        return unlocked;
    }

    // The default collection, unlocked; made when the user has none.
    QString defaultCollection()
    {
        const auto alias = call(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"),
                                {QStringLiteral("default")});
        if (!alias || alias->arguments().isEmpty())
            return {};
        QString path = alias->arguments().at(0).value<QDBusObjectPath>().path();
        if (path == kNoPrompt) {
            QVariantMap properties;
            properties.insert(QStringLiteral("org.freedesktop.Secret.Collection.Label"),
                              QStringLiteral("Default keyring"));
            const auto made =
                call(kServicePath, kServiceInterface, QStringLiteral("CreateCollection"),
                     {properties, QStringLiteral("default")});
            if (!made || made->arguments().size() < 2)
                return {};
            path = made->arguments().at(0).value<QDBusObjectPath>().path();
            if (path == kNoPrompt) {
                const auto result = prompt(made->arguments().at(1).value<QDBusObjectPath>());
                if (!result)
                    return {};
                path = result->variant().value<QDBusObjectPath>().path();
            }
            return path.isEmpty() || path == kNoPrompt ? QString() : path;
        }
        const QList<QDBusObjectPath> wanted{QDBusObjectPath(path)};
        const QList<QDBusObjectPath> unlocked = unlock(wanted);
        return unlocked.isEmpty() ? QString() : path;
    }

    QDBusConnection m_bus;
    Clock::time_point m_deadline;
    std::chrono::milliseconds m_promptLimit;
    Attributes m_attributes;
    QDBusObjectPath m_session;
};

// Runs the conversation on a thread of its own: a prompt's answer arrives as a
// signal, and waiting for it must not run the calling thread's timers.
template <typename Work> auto onOwnThread(Work work)
{
    decltype(work()) result{};
    std::thread([&] { result = work(); }).join();
    return result;
}

} // namespace

std::optional<std::string> KeyringSecretStore::lookup(const std::string& user)
{
    return onOwnThread([&]() -> std::optional<std::string> {
        SecretService service(m_timeoutMs, m_promptLimitMs, user);
        if (!service.open())
            return std::nullopt;
        for (const QDBusObjectPath& item : service.items())
            if (auto secret = service.secretOf(item))
                return secret;
        return std::nullopt;
    });
}

bool KeyringSecretStore::store(const std::string& user, const std::string& secret)
{
    return onOwnThread([&] {
        SecretService service(m_timeoutMs, m_promptLimitMs, user);
        return service.open() && service.store(secret);
    });
}

bool KeyringSecretStore::remove(const std::string& user)
{
    return onOwnThread([&] {
        SecretService service(m_timeoutMs, m_promptLimitMs, user);
        if (!service.open())
            return false;
        bool removed = false;
        for (const QDBusObjectPath& item : service.items())
            removed = service.remove(item) || removed;
        return removed;
    });
}

} // namespace velkari

#include "secretstore.moc"
