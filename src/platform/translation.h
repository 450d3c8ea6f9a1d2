#pragma once
// The program's own messages in the listener's language, as UTF-8, through Qt's
// translations (installed at start from the locale); the English text itself when
// none is installed. Each text is named at its call site with
// QT_TRANSLATE_NOOP("Messages", ...) so that the translation tools find it:
//   prompts.messageBox(Message(QT_TRANSLATE_NOOP("Messages", "Bad playlist.")));
// A "%1" in the text takes the argument (a name, a number) in the translation's
// own place for it.

#include <QCoreApplication>
#include <QString>
#include <string>

namespace velkari {

inline std::string Message(const char* text)
{
    return QCoreApplication::translate("Messages", text).toStdString();
}

inline std::string Message(const char* text, const std::string& arg)
{
    return QCoreApplication::translate("Messages", text)
        .arg(QString::fromStdString(arg))
        .toStdString();
}

} // namespace velkari
