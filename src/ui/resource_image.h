#pragma once
// Our own pictures, read as the format they are: guessing it would load every image
// format plugin there is to ask it.

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace velkari {

inline QImage ReadResourceImage(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Pixel art for a screen of `ratio` device pixels per pixel: every pixel becomes a
// whole block, copied without smoothing, so the steps stay sharp at any scale.
inline QPixmap SharpPixmap(const QPixmap& art, qreal ratio)
{
    const int blocks = ratio > 1 ? static_cast<int>(ratio + 0.999) : 1;
    if (art.isNull() || blocks == 1)
        return art;
    QPixmap sharp = art.scaled(art.size() * blocks, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    sharp.setDevicePixelRatio(blocks);
    return sharp;
}

} // namespace velkari
