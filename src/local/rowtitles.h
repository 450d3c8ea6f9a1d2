#pragma once
// The playlist's row titles: what each entry's tag says it is, read on a thread of
// its own so that a long list never holds the window.

#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velkari {

// "Artist - Title" from a local file's tag, the title alone when it names no artist;
// empty when the tag names no title (or the file has none, or cannot be read).
std::string RowTitleOf(const std::string& path);

class RowTitleReader
{
public:
    // Told each title on the thread that made the reader, one call per path.
    using Found = std::function<void(const std::string& path, const std::string& title)>;
    explicit RowTitleReader(Found found);
    // Stops reading (after the file at hand) and waits for the thread.
    ~RowTitleReader();
    RowTitleReader(const RowTitleReader&) = delete;
    RowTitleReader& operator=(const RowTitleReader&) = delete;

    // Reads these files' titles after whatever an earlier call still reads.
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
