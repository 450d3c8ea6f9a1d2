#pragma once
// The player's look installed application-wide for one test, and the toolkit's
// style, palette, dialogs and locale as they were afterwards. Widget tests only.

#include "ui/style/player_style.h"

#include <QApplication>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>

namespace velkari::test {

class ScopedPlayerLook
{
public:
    explicit ScopedPlayerLook(const PlayerLook& look = {})
        : m_styleName(QApplication::style()->name()), m_palette(QApplication::palette())
    {
        // Dates and sizes as a reference picture has them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        InstallPlayerLook(*qApp, look);
    }
    ~ScopedPlayerLook()
    {
        QApplication::setStyle(QStyleFactory::create(m_styleName));
        QApplication::setPalette(m_palette);
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
        QLocale::setDefault(m_locale);
    }
    ScopedPlayerLook(const ScopedPlayerLook&) = delete;
    ScopedPlayerLook& operator=(const ScopedPlayerLook&) = delete;

private:
    QString m_styleName;
    QPalette m_palette;
    QLocale m_locale;
};

} // namespace velkari::test
