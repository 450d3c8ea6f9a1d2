/*
 * Turns local file paths into display titles on a worker thread and hands each one back through
 * Qt's event queue to the thread m_context lives on. One run is active at a time: paths that
 * arrive meanwhile collect in m_waiting, and the run's last queued call starts the next run with
 * them.
 */
#include "local/rowtitles.h"

#include "local/id3tag.h"

#include <QMetaObject>

namespace velkari {

std::string RowTitleOf(const std::string& path)
{
    const std::optional<Id3Tag> tag = ReadLocalFileTag(path);
    if (!tag || tag->title.empty())
        return {};
    return tag->artist.empty() ? tag->title : tag->artist + " - " + tag->title;
}

RowTitleReader::RowTitleReader(Found found) : m_found(std::move(found)) {}

RowTitleReader::~RowTitleReader()
{
    stop();
}

void RowTitleReader::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_stop = false;
}

void RowTitleReader::read(std::vector<std::string> paths)
{
    if (paths.empty())
        return;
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
            std::string title = RowTitleOf(path);
            QMetaObject::invokeMethod(
                &m_context, [this, path, title = std::move(title)] { m_found(path, title); },
                Qt::QueuedConnection);
        }
        // Posted after the titles, so it runs once they are delivered. Clearing m_busy and taking
        // m_waiting there keeps both off the worker; with nothing waiting, read() returns at once
        // and the chain ends.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_busy = false;
                std::vector<std::string> next;
                next.swap(m_waiting);
                read(std::move(next));
            },
            Qt::QueuedConnection);
    });
}

} // namespace velkari
