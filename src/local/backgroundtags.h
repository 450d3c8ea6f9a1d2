#pragma once
// Tags of local files read on a thread of its own, so that a long playlist (its
// row titles) or the file that plays next (its gain) never holds the window.

#include "local/id3tag.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velkari {

// "Artist - Title" from a local file's tag, the title alone when it names no artist;
// empty when the tag names no title.
std::string RowTitleOf(const Id3Tag& tag);

class BackgroundTagReader
{
public:
    // Told each tag on the thread that made the reader, one call per path (an empty
    // tag for a file that has none or cannot be read).
    using Found = std::function<void(const std::string& path, const Id3Tag& tag)>;
    explicit BackgroundTagReader(Found found);
    // Stops reading (after the file at hand) and waits for the thread.
    ~BackgroundTagReader();
    BackgroundTagReader(const BackgroundTagReader&) = delete;
    BackgroundTagReader& operator=(const BackgroundTagReader&) = delete;

    // Reads these files' tags after whatever an earlier call still reads.
    void read(std::vector<std::string> paths);

private:
    void stop();

    Found m_found;
    QObject m_context; // lives on the reader's owner's thread; results are posted to it
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::string> m_waiting; // for the next run, when one is busy
    std::atomic<bool> m_busy{false};
};

} // namespace velkari
