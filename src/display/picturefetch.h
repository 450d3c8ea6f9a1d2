#pragma once
// Picture downloads: fetch a JPEG over HTTP on a worker thread, decode it and draw
// it at the top-left of a target buffer, then raise the request's ready flag (or
// its failed flag when the data was no picture). The cover, the liner pane and the
// banner drawer all use this.
//
// Threads: FetchImage is called on the user-interface thread and returns at once.
// Each fetch runs on its own thread; the decode, the temporary file and the draw
// are serialised by one process-wide lock. Message boxes (an address that cannot
// be opened, a picture the JPEG library rejects) are shown through the Prompts port
// on the thread that constructed the fetcher (the user-interface thread), which
// needs a running Qt event loop.
//
// Ownership: targets and flags belong to the requester and must outlive the
// PictureFetcher; its destructor stops the transfers and waits for every thread.

#include "display/imagetarget.h"
#include "display/jpegfile.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QObject;

namespace velkari {

class Prompts;

struct ImageFetchRequest
{
    std::string url;                            // http:// or https:// only
    ImageTarget* target = nullptr;              // may be null: decode only
    std::atomic<int32_t>* doneFlag = nullptr;   // set to 1 when decoded and drawn
    std::atomic<int32_t>* failedFlag = nullptr; // may be null; 1 when no picture
    bool lowPriority = false;                   // liner and banner fetches
};

// The one read of a picture: larger pictures are cut here.
inline constexpr size_t kPictureReadBytes = 24024;
// Shorter answers are not pictures (empty bodies, short error texts).
inline constexpr size_t kSmallestPicture = 128;

// What one picture download receives, as the transfer hands it over: header lines
// (each status line starts a new reply, so a redirect's body is dropped) and body
// pieces, of which the first kPictureReadBytes are kept.
struct PictureReply
{
    bool opened = false;       // the server answered (any status)
    std::string responseText;  // status line, or the transfer's error text
    int failure = 0;           // the transfer's error code when it was not opened
    std::vector<uint8_t> data; // at most kPictureReadBytes

    void headerLine(std::string_view line);
    // False once the one read is complete: the transfer ends there.
    bool body(std::string_view piece);
};

class PictureFetcher
{
public:
    PictureFetcher(Prompts& prompts, std::string dataDirectory);
    ~PictureFetcher();
    PictureFetcher(const PictureFetcher&) = delete;
    PictureFetcher& operator=(const PictureFetcher&) = delete;

    void FetchImage(ImageFetchRequest request);

    // Blocks until every fetch started so far has ended (transfers are bounded by
    // time-outs). For shutdown and tests.
    void waitForAll();
    // Some fetch has not ended yet: what it draws arrives without an event.
    bool fetching();
    // Cuts the running transfers short and waits for their threads; no target is
    // touched afterwards. Owners call it before their targets go.
    void stop();

    // Decode-and-draw: runs on a fetch thread, takes the process-wide picture lock.
    // Writes the data to the temporary file, decodes it and draws it into target,
    // unless a ticket is given that is no longer the target's newest. Returns false
    // when the data is no decodable picture.
    bool decodeAndDraw(ImageTarget* target, const uint8_t* data, size_t size,
                       std::vector<PictureAlert>& alerts, uint64_t ticket = 0);

    std::string temporaryPath() const { return m_temporaryPath; }

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void run(const ImageFetchRequest& request, uint64_t ticket);
    void showAlerts(std::vector<PictureAlert> alerts);
    void reapFinished();

    Prompts& m_prompts;
    std::string m_temporaryPath;
    std::unique_ptr<QObject> m_uiContext; // lives on the user-interface thread
    std::atomic<bool> m_stopping{false};
    std::mutex m_workersMutex;
    std::list<Worker> m_workers;
};

} // namespace velkari
