/*
 * Guards a picture buffer, its own or a borrowed one, with a single mutex that drawing and reading
 * both hold, while tickets decide whether a finished fetch may still draw.
 */
#include "display/imagetarget.h"

#include <QPainter>

namespace velkari {

ImageTarget::ImageTarget(QSize size)
    : m_ownImage(size, QImage::Format_RGB32), m_mutex(&m_ownMutex), m_image(&m_ownImage)
{
    m_ownImage.fill(Qt::black);
}

ImageTarget::ImageTarget(QImage& image, std::mutex& mutex) : m_mutex(&mutex), m_image(&image) {}

void ImageTarget::paintTo(QPainter& painter, QPoint at) const
{
    std::lock_guard lock(*m_mutex);
    painter.drawImage(at, *m_image);
}

void ImageTarget::read(const std::function<void(const QImage&)>& f) const
{
    // The lock is held while f runs and is not recursive, so f must not call this target's other
    // locking methods.
    std::lock_guard lock(*m_mutex);
    f(*m_image);
}

QImage ImageTarget::snapshot() const
{
    std::lock_guard lock(*m_mutex);
    // A deep copy, so the result shares no pixels with the buffer once the lock is released.
    return m_image->copy();
}

void ImageTarget::fill(const QImage& source, const QRect& sourceRect)
{
    std::lock_guard lock(*m_mutex);
    takeTicket();
    QPainter p(m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), source, sourceRect);
}

void ImageTarget::drawPicture(const QImage& picture)
{
    std::lock_guard lock(*m_mutex);
    QPainter p(m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), picture);
}

bool ImageTarget::drawPictureIfNewest(const QImage& picture, uint64_t ticket)
{
    std::lock_guard lock(*m_mutex);
    // Checked under the lock that fill also holds: a fetch either draws before fill and is
    // overwritten, or finds its ticket outdated.
    if (!isNewest(ticket))
        return false;
    QPainter p(m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), picture);
    return true;
}

} // namespace velkari
