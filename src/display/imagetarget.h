#pragma once
// A picture buffer that a fetch thread draws into and the user-interface thread
// copies from. The two never overlap: both hold the buffer's own lock, and a fetch
// holds it only for the final draw, so the user-interface thread waits at most for
// one copy of a small picture, never for a download or a decode.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <mutex>

class QPainter;

namespace velkari {

class ImageTarget
{
public:
    // A buffer of its own, black at first.
    explicit ImageTarget(QSize size);
    // A view of a buffer and lock that another object owns (the liner pane, the
    // drawer); both must outlive the target.
    ImageTarget(QImage& image, std::mutex& mutex);
    ImageTarget(const ImageTarget&) = delete;
    ImageTarget& operator=(const ImageTarget&) = delete;

    QSize size() const { return m_image->size(); }

    // Draw the buffer with painter at the given point.
    void paintTo(QPainter& painter, QPoint at) const;
    // Run f with the buffer (for drawing parts of it, or tests).
    void read(const std::function<void(const QImage&)>& f) const;
    QImage snapshot() const;

    // Replace the buffer's content with source's rectangle (the default cover).
    void fill(const QImage& source, const QRect& sourceRect);
    // Draw a picture at the top-left corner, copying pixels; what lies outside the
    // buffer is clipped, what the picture does not cover keeps its content.
    void drawPicture(const QImage& picture);

private:
    std::mutex m_ownMutex;
    QImage m_ownImage;
    std::mutex* m_mutex;
    QImage* m_image;
};

} // namespace velkari
