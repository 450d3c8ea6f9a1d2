/*
 * Asks the desktop portal over D-Bus for its contrast setting and follows later changes. The
 * constructor subscribes to the change signal and sends one asynchronous read; the reply and the
 * matching signals both end in take(), which unwraps the value and emits changed() only when the
 * answer differs from the one held.
 */
#include "platform/desktopcontrast.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariant>

namespace velkari {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("contrast");

} // namespace

DesktopContrastWatch::DesktopContrastWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the read goes out, so a change made while the reply is under way is still
    // heard.
    m_bus.connect(kPortal, kPath, kSettings, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortal, kPath, kSettings, QStringLiteral("Read"));
    read << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply, as when no portal answers, leaves the state unknown.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(reply.arguments().front());
    });
}

void DesktopContrastWatch::settingChanged(const QDBusMessage& signal)
{
    const QList<QVariant> args = signal.arguments();
    // The signal also carries other settings, so group and key are both checked.
    if (args.size() == 3 && args[0].toString() == kGroup && args[1].toString() == kKey)
        take(args[2]);
}

void DesktopContrastWatch::take(const QVariant& given)
{
    // The value comes wrapped in a variant; older portals wrap it twice.
    QVariant value = given;
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint contrast = value.toUInt(&ok);
    if (!ok)
        return;
    const bool high = contrast == 1;
    // An empty optional equals neither true nor false, so the first answer is announced even when
    // it is false.
    if (m_high == high)
        return;
    m_high = high;
    emit changed(high);
}

} // namespace velkari
