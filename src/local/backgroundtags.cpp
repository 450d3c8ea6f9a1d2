/*
 * One thread reads a batch of tags and posts each to the owner's thread, then posts an end notice
 * that starts the next batch there. m_waiting is touched on the owner's thread only and needs no
 * lock.
 */
#include "local/backgroundtags.h"

#include <QMetaObject>

namespace velkari {

std::string RowTitleOf(const Id3Tag& tag)
{
    if (tag.title.empty())
        return {};
    return tag.artist.empty() ? tag.title : tag.artist + " - " + tag.title;
}

BackgroundTagReader::BackgroundTagReader(Found found) : m_found(std::move(found)) {}

BackgroundTagReader::~BackgroundTagReader()
{
    stop();
}

void BackgroundTagReader::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_stop = false;
}

void BackgroundTagReader::read(std::vector<std::string> paths)
{
    if (paths.empty())
        return;
    // m_busy falls in the posted end notice, not when the thread ends, so a batch arriving in
    // between still queues behind results not yet delivered.
    if (m_busy) {
        m_waiting.insert(m_waiting.end(), paths.begin(), paths.end());
        return;
    }
    if (m_thread.joinable())
        m_thread.join(); // ended already
    m_busy = true;
    m_thread = std::thread([this, paths = std::move(paths)] {
        for (const std::string& path : paths) {
            if (m_stop)
                break;
            Id3Tag tag = ReadLocalFileTag(path).value_or(Id3Tag{});
            QMetaObject::invokeMethod(
                &m_context, [this, path, tag = std::move(tag)] { m_found(path, tag); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                // Must fall before read is called below, or the waiting paths would only be queued
                // again.
                m_busy = false;
                std::vector<std::string> next;
                next.swap(m_waiting);
                read(std::move(next));
            },
            Qt::QueuedConnection);
    });
}

} // namespace velkari
