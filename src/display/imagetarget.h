#pragma once
// A picture buffer that a fetch thread draws into and the user-interface thread
// copies from. The two never overlap: both hold the buffer's own lock, and a fetch
// holds it only for the final draw, so the user-interface thread waits at most for
// one copy of a small picture, never for a download or a decode.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <atomic>
#include <cstdint>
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
    // It counts as the newest request: a fetch still under way no longer draws.
    void fill(const QImage& source, const QRect& sourceRect);
    // Draw a picture at the top-left corner, copying pixels; what lies outside the
    // buffer is clipped, what the picture does not cover keeps its content.
    void drawPicture(const QImage& picture);

    // Downloads into one target end in any order: each fetch takes a ticket when
    // it is asked for, and only the newest ticket may draw, so a slow older
    // picture never covers a newer one.
    uint64_t takeTicket() { return ++m_newestTicket; }
    bool isNewest(uint64_t ticket) const { return m_newestTicket.load() == ticket; }
    // drawPicture, when the ticket is still the newest; false when it was not.
    bool drawPictureIfNewest(const QImage& picture, uint64_t ticket);

private:
    std::mutex m_ownMutex;
    QImage m_ownImage;
    std::mutex* m_mutex;
    QImage* m_image;
    std::atomic<uint64_t> m_newestTicket{0};
};

} // namespace velkari
