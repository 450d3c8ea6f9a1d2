#pragma once
// Our own pictures, read as the format they are: guessing it would load every image
// format plugin there is to ask it.

#include <QImage>
#include <QImageReader>
#include <QString>

namespace velkari {

inline QImage ReadResourceImage(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace velkari
