/*
 * Each request gets a ticket and a worker thread, which runs a libcurl transfer into a
 * PictureReply, writes the bytes to a temporary file, decodes that and draws the result into the
 * target. Curl's callbacks reach the reply and the stop flag through one context on the worker's
 * stack. Workers share the temporary path under a process-wide lock, while a second mutex guards
 * the list of workers. Alerts are posted to the thread of the context object. Tickets are taken as
 * requests come in, so a slow older download neither draws over a newer one nor raises its flags.
 */
#include "display/picturefetch.h"

#include "platform/curllibrary.h"
#include "platform/prompts.h"

#include <QImage>
#include <QLoggingCategory>
#include <QObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velkari {

namespace {

Q_LOGGING_CATEGORY(lcPicture, "velkari.picture", QtWarningMsg)

// Stands in for the system-wide semaphore around picture decoding: the program runs
// once per user, so one lock per process is enough.
std::mutex& pictureLock()
{
    // The language guarantees one initialisation even when several workers arrive here at once.
    static std::mutex lock;
    return lock;
}

// Passed to the curl callbacks as their user pointer. It may live on download's stack because
// easy_perform makes its callbacks before it returns.
struct TransferContext
{
    PictureReply* download;
    const std::atomic<bool>* stopping;
};

size_t collectBody(char* ptr, size_t size, size_t count, void* user)
{
    auto* context = static_cast<TransferContext*>(user);
    const size_t bytes = size * count;
    // Taking less than offered ends the transfer: the one read is complete.
    return context->download->body({ptr, bytes}) ? bytes : 0;
}

size_t collectHeader(char* ptr, size_t size, size_t count, void* user)
{
    auto* context = static_cast<TransferContext*>(user);
    const size_t bytes = size * count;
    context->download->headerLine({ptr, bytes});
    // Curl takes a count other than the one it offered as an error and would drop the transfer.
    return bytes;
}

// Curl calls this during the transfer, also while no data comes. A non-zero result aborts it, so
// stop() need not wait for the time-outs.
int checkStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TransferContext*>(user)->stopping->load() ? 1 : 0;
}

PictureReply download(const std::string& url, const std::atomic<bool>& stopping)
{
    PictureReply result;
    TransferContext context{&result, &stopping};
    const CurlLibrary* lib = Curl();
    if (!lib) {
        // failure stays 0 here, so failureText falls to its default sentence and only the log
        // carries this text.
        result.responseText = "libcurl could not be loaded";
        return result;
    }
    CURL* curl = lib->easy_init();
    if (!curl) {
        result.responseText = "Out of memory";
        return result;
    }
    // Curl writes into this buffer during the transfer. It starts zeroed so that an unwritten text
    // can be told from a written one afterwards.
    char error[CURL_ERROR_SIZE] = {};
    lib->easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib->easy_setopt(curl, CURLOPT_USERAGENT, "Velkari");
    // The first address and the redirects have separate lists; without the first, curl would also
    // accept schemes such as file.
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its time-outs, which would disturb a program with several
    // threads.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    lib->easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &context);
    lib->easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    lib->easy_setopt(curl, CURLOPT_HEADERDATA, &context);
    // Progress reports are off by default, and checkStop would not be called without this line.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkStop);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
    ApplyTrustedAuthorities(*lib, curl);
    const CURLcode rc = lib->easy_perform(curl);
    // Once a status line has come, the code is ignored: a body cut at the size limit ends in a
    // write error, yet its bytes are wanted.
    if (!result.opened && rc != CURLE_OK) {
        result.responseText = error[0] ? error : lib->easy_strerror(rc);
        result.failure = rc;
    }
    lib->easy_cleanup(curl);
    return result;
}

// What the listener is told: why, in a sentence of ours; the library's own words
// go to the log.
std::string failureText(const PictureReply& answer)
{
    const char* why = "the network failed on the way";
    switch (answer.failure) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        why = "its address is not a web address";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        why = "the server's name is not known";
        break;
    case CURLE_COULDNT_CONNECT:
        why = "the server does not answer";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        why = "the server took too long to answer";
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        why = "no secure connection could be made to the server";
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        why = "the server sent it on from address to address";
        break;
    default:
        break;
    }
    return std::string("A picture could not be downloaded: ") + why + ".";
}

bool writeTemporaryFile(const std::string& path, const uint8_t* data, size_t size)
{
    // O_NOFOLLOW: a link planted under this name must not redirect the write.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    // write may take fewer bytes than asked, so each round goes on where the last one ended. A
    // signal that came before any byte was written just repeats the call.
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += size_t(n);
    }
    // Closing can still report a failed write, so its result counts too.
    return ::close(fd) == 0;
}

} // namespace

void PictureReply::headerLine(std::string_view line)
{
    if (!line.starts_with("HTTP/"))
        return;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    opened = true;
    responseText = line;
    data.clear(); // a redirect's body is not the picture
}

bool PictureReply::body(std::string_view piece)
{
    // This cannot wrap below zero, as data never grows past the limit here. With 24000 bytes held,
    // 24 are left: a piece of 1000 gives 24 and returns false, while a piece of exactly 24 still
    // returns true.
    const size_t room = kPictureReadBytes - data.size();
    const size_t take = piece.size() < room ? piece.size() : room;
    data.insert(data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
    return take == piece.size();
}

PictureFetcher::PictureFetcher(Prompts& prompts, std::string dataDirectory)
    : m_prompts(prompts),
      m_temporaryPath((std::filesystem::path(dataDirectory) / "vktmp.jpg").string()),
      m_uiContext(std::make_unique<QObject>())
{
}

PictureFetcher::~PictureFetcher()
{
    // Must come before the members go: the workers use them, and destroying a joinable std::thread
    // terminates the program.
    stop();
}

void PictureFetcher::stop()
{
    // Raised before the joins, so that running transfers abort. It is not lowered again, so a
    // fetch started later ends without drawing.
    m_stopping = true;
    waitForAll();
}

void PictureFetcher::FetchImage(ImageFetchRequest request)
{
    reapFinished();
    // The ticket is taken in the order the requests come, not the order they end.
    const uint64_t ticket = request.target ? request.target->takeTicket() : 0;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_workersMutex);
    m_workers.push_back({std::thread([this, request = std::move(request), ticket, finished] {
                             run(request, ticket);
                             finished->store(true);
                         }),
                         finished});
}

void PictureFetcher::reapFinished()
{
    std::lock_guard lock(m_workersMutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        // The flag is the last thing a worker sets, so this join hardly holds the calling thread.
        if (it->finished->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void PictureFetcher::waitForAll()
{
    // The list is taken over under the lock but joined without it, so that other calls needing the
    // lock do not wait for the transfers.
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_workersMutex);
        workers.swap(m_workers);
    }
    for (auto& w : workers)
        w.thread.join();
}

void PictureFetcher::run(const ImageFetchRequest& request, uint64_t ticket)
{
    // On Linux a nice value belongs to a single thread, so the thread id lowers this worker alone.
    if (request.lowPriority)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);

    PictureReply answer = download(request.url, m_stopping);
    if (m_stopping)
        return;
    // Without an answer both flags stay as they were and the alert tells the listener. An error
    // page does count as an answer and is judged by its bytes like a picture.
    if (!answer.opened) {
        qCWarning(lcPicture).noquote()
            << "picture" << QString::fromStdString(request.url)
            << "not downloaded:" << QString::fromStdString(answer.responseText);
        showAlerts({{"", failureText(answer)}});
        return;
    }
    std::vector<PictureAlert> alerts;
    const bool ok =
        decodeAndDraw(request.target, answer.data.data(), answer.data.size(), alerts, ticket);
    showAlerts(std::move(alerts));
    // A newer request owns the target now, and its flags tell how it went.
    if (request.target && !request.target->isNewest(ticket))
        return;
    if (ok) {
        if (request.doneFlag)
            request.doneFlag->store(1);
    } else if (request.failedFlag) {
        request.failedFlag->store(1);
    }
}

bool PictureFetcher::decodeAndDraw(ImageTarget* target, const uint8_t* data, size_t size,
                                   std::vector<PictureAlert>& alerts, uint64_t ticket)
{
    // Held from the write to the draw: the workers share one temporary file, and a second write
    // before the decode would swap the picture.
    std::lock_guard lock(pictureLock());
    // The size is tested first, so the two bytes read after it exist. "<!" begins an HTML page.
    if (size < kSmallestPicture || (data[0] == '<' && data[1] == '!'))
        return false;
    if (!writeTemporaryFile(m_temporaryPath, data, size)) {
        alerts.push_back({"", "JPEG :\nCan't write " + m_temporaryPath + "\n"});
        return false;
    }
    std::optional<DecodedPicture> picture = JpegFile(m_temporaryPath, alerts);
    if (!picture)
        return false;
    ::unlink(m_temporaryPath.c_str());

    if (target) {
        QImage image(picture->width, picture->height, QImage::Format_RGB888);
        if (image.isNull()) {
            alerts.push_back({"", "JpegFile :\nOut of memory"});
            return false;
        }
        // Decoded rows are packed, while QImage pads each to a multiple of four bytes: 50 pixels
        // take 150 bytes here and 152 there. Hence the copy row by row.
        const size_t rowBytes = size_t(picture->width) * 3;
        for (int y = 0; y < picture->height; ++y)
            std::memcpy(image.scanLine(y), picture->rgb.data() + rowBytes * size_t(y), rowBytes);
        if (ticket == 0)
            target->drawPicture(image);
        else
            target->drawPictureIfNewest(image, ticket);
    }
    // Also true when a newer ticket kept the picture from being drawn; run checks the ticket again
    // before it raises a flag.
    return true;
}

bool PictureFetcher::fetching()
{
    std::lock_guard lock(m_workersMutex);
    return std::any_of(m_workers.begin(), m_workers.end(),
                       [](const Worker& w) { return !w.finished->load(); });
}

void PictureFetcher::showAlerts(std::vector<PictureAlert> alerts)
{
    for (auto& alert : alerts) {
        std::string text = alert.caption.empty() ? alert.text : alert.caption + "\n\n" + alert.text;
        // Qt drops queued calls when their context object is destroyed, so the captured pointer is
        // not used after the fetcher has gone.
        QMetaObject::invokeMethod(
            m_uiContext.get(), [this, text = std::move(text)] { m_prompts.messageBox(text); },
            Qt::QueuedConnection);
    }
}

} // namespace velkari
