#pragma once
// The listener's language: the player's own translation and Qt's (its standard
// buttons and file dialogs), chosen from the locale's languages in order. Without
// a translation for any of them (English among them) the texts stay the English
// they are written in.

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace velkari {

// Where the player's translations are compiled in.
inline constexpr const char* kTranslationsFolder = ":/i18n";

// Installs into `app` what is found for `locale` in `folder` (velkari_LANG.qm) and
// in Qt's translations folder; true when the player's own was found.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale = QLocale(),
                         const QString& folder = QString::fromLatin1(kTranslationsFolder));

} // namespace velkari
