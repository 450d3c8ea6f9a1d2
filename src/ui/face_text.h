#pragma once
// The face's words: its own texts go through the "Face" translation context, names
// from the service and the tags come in the program's local encoding.

#include <QCoreApplication>
#include <QString>
#include <string>

namespace velkari {

inline QString faceText(const char* text)
{
    return QCoreApplication::translate("Face", text);
}

// For the prompts, which speak UTF-8.
inline std::string faceMessage(const char* text)
{
    return faceText(text).toStdString();
}

inline QString localText(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace velkari
