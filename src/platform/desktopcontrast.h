#pragma once
// Whether the desktop asks for high contrast, as the desktop portal tells
// (org.freedesktop.appearance "contrast": 1 is high); Qt 6.4 reports no such setting
// itself. The watch asks once without waiting and then hears the portal's changes.
// Only the portal's own word counts: the change signal is taken from the owner of
// the portal's name alone. Without a portal nothing is ever known.
//
// User-interface thread.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <optional>

namespace velkari {

class DesktopContrastWatch final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopContrastWatch(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    // Nothing until the portal has said.
    std::optional<bool> highContrast() const { return m_high; }

signals:
    void changed(bool high);

private slots:
    // SettingChanged(group, key, value), taken whole.
    void settingChanged(const QDBusMessage& signal);

private:
    void take(const QVariant& value);

    QDBusConnection m_bus;
    std::optional<bool> m_high;
};

} // namespace velkari
