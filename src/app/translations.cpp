#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velkari {

bool InstallTranslations(QCoreApplication& app, const QLocale& locale, const QString& folder)
{
    // A translation is looked for in each of the locale's languages, best first, so
    // an English locale finds none and keeps the source texts.
    auto* own = new QTranslator(&app);
    const bool found = own->load(locale, QStringLiteral("velkari"), QStringLiteral("_"), folder);
    if (found)
        app.installTranslator(own);
    else
        delete own;
    auto* qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
    else
        delete qt;
    return found;
}

} // namespace velkari
