/*
 * Pulls an HTTP or ICY stream through libcurl on a thread of its own and hands the audio to a
 * reader through a bounded buffer. Body bytes pass from onBody through the reply-head check and
 * the metadata stripper into m_buffer, where read() takes them out; titles travel beside them,
 * keyed by audio position, so that a title appears when its audio is read. m_mutex guards what
 * both sides touch: buffer, titles, name, pause, abort and end state. A full buffer pauses the
 * transfer, and the reader wakes it once enough is drained.
 */
#include "playback/networkinput.h"

#include "platform/curllibrary.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace velkari {

namespace {

constexpr size_t Capacity = 256 * 1024; // about 16 s of a 128 kbit/s stream
constexpr int PollMs = 50;
// Held back on a full buffer the transfer has nothing to do until the reader drains
// it, and the reader wakes the poll then; the bound only guards a lost wake-up.
constexpr int PausedPollMs = 1000;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The casts matter: tolower is undefined for negative values, which bytes above 127
               // are where char is signed.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

DecoderError fromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return DecoderError::None;
    case CURLE_COULDNT_CONNECT:
        return DecoderError::ConnectionRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return DecoderError::HostNotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return DecoderError::Timeout;
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_TOO_MANY_REDIRECTS:
        return DecoderError::HttpError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return DecoderError::UnsupportedInput;
    case CURLE_OUT_OF_MEMORY:
        return DecoderError::OutOfMemory;
    // Also catches the write error curl reports when onBody returns 0.
    default:
        return DecoderError::NetworkError;
    }
}

std::string transferUrl(const std::string& url, NetworkInput::Kind kind)
{
    if (kind == NetworkInput::Kind::Http)
        return url;
    // tcp://host:port[/path]: the same ICY request an HTTP client makes.
    std::string rest = url.substr(6);
    if (rest.find('/') == std::string::npos)
        rest += '/';
    return "http://" + rest;
}

} // namespace

bool NetworkInput::classify(std::string_view name, Kind& kind)
{
    if (startsWithNoCase(name, "http://") || startsWithNoCase(name, "https://")) {
        kind = Kind::Http;
        return true;
    }
    if (startsWithNoCase(name, "tcp://")) {
        kind = Kind::IcyServer;
        return true;
    }
    return false;
}

NetworkInput::NetworkInput(std::string url, Kind kind, int connectTimeoutMs, int readTimeoutMs)
    : m_url(std::move(url)), m_kind(kind), m_connectTimeoutMs(connectTimeoutMs),
      m_readTimeoutMs(readTimeoutMs)
{
    // Opened here, on the caller's thread: the transfer thread then connects at
    // once, and a stop right after the open finds the request already made.
    Curl();
    // Started last, because run() uses the members at once and they must all be constructed.
    m_thread = std::thread([this] { run(); });
}

NetworkInput::~NetworkInput()
{
    {
        // The lock keeps m_multi valid during the wake-up, since run() clears the pointer under
        // the same lock before it frees the handle. If m_multi is not set yet, the loop finds
        // m_abort on its first pass.
        std::lock_guard lock(m_mutex);
        m_abort = true;
        if (m_multi)
            Curl()->multi_wakeup(static_cast<CURLM*>(m_multi));
    }
    m_thread.join();
}

// Waits up to waitMs only when nothing is buffered. Buffered audio is handed out before the end or
// an error is reported, so a broken connection still plays what had arrived.
NetworkInput::Status NetworkInput::read(uint8_t* out, size_t capacity, size_t& got, int waitMs)
{
    got = 0;
    std::unique_lock lock(m_mutex);
    auto available = [this] { return m_buffer.size() - m_readPos; };
    if (available() == 0 && !m_ended)
        m_dataCv.wait_for(lock, std::chrono::milliseconds(waitMs),
                          [&] { return available() > 0 || m_ended; });
    if (available() > 0) {
        got = std::min(capacity, available());
        std::memcpy(out, m_buffer.data() + m_readPos, got);
        m_readPos += got;
        m_audioOut += got;
        // m_audioOut counts all audio handed out so far; a title becomes current once the bytes
        // before it are gone. Several may fall due in one read, and the last one stays.
        while (!m_pendingTitles.empty() && m_pendingTitles.front().offset <= m_audioOut) {
            m_title = std::move(m_pendingTitles.front().title);
            m_pendingTitles.pop_front();
        }
        // Drops the read part only when it is over 64 KiB and larger than the unread rest, so an
        // erase moves fewer bytes than were consumed. With 70000 of 130000 bytes read, 60000 are
        // moved.
        if (m_readPos > Capacity / 4 && m_readPos * 2 > m_buffer.size()) {
            m_buffer.erase(0, m_readPos);
            m_readPos = 0;
        }
        if (m_paused && available() < Capacity / 2 && m_multi)
            Curl()->multi_wakeup(static_cast<CURLM*>(m_multi));
        return Status::Data;
    }
    if (m_ended)
        return m_error == DecoderError::None ? Status::Ended : Status::Failed;
    return Status::Waiting;
}

DecoderError NetworkInput::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

std::string NetworkInput::streamTitle() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

std::string NetworkInput::streamName() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

// The first outcome wins: a later call only notifies again. So the HttpError of a bad reply head
// survives the write error that curl reports right after it.
void NetworkInput::finish(DecoderError error)
{
    std::lock_guard lock(m_mutex);
    if (!m_ended) {
        m_ended = true;
        m_error = error;
    }
    m_dataCv.notify_all();
}

void NetworkInput::onHeader(std::string_view line)
{
    if (startsWithNoCase(line, "HTTP/")) {
        // A new response (the first, or one after a redirect) starts over.
        m_sawStatusLine = true;
        // Otherwise the metaint of a redirecting reply would be applied to the body of the final
        // one.
        m_stripper = IcyMetadataStripper();
        return;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (auto metaint = ParseMetaintHeader(line)) {
        m_stripper = IcyMetadataStripper(*metaint);
    } else if (auto name = ParseNameHeader(line)) {
        std::lock_guard lock(m_mutex);
        m_name = std::move(*name);
    }
}

// Curl's write callback, on the transfer thread. Returning anything but size, apart from the pause
// code, makes curl end the transfer with an error.
size_t NetworkInput::onBody(const char* data, size_t size)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_abort)
            return 0;
        // Must come before any state changes, because curl keeps a refused chunk and delivers it
        // again after the resume. The test precedes the append, so the unread part can exceed 256
        // KiB by one chunk.
        if (m_buffer.size() - m_readPos >= Capacity) {
            m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    m_lastDataMs = nowMs();
    std::string_view in(data, size);

    std::string pending;
    if (!m_bodyStarted) {
        m_probe.append(in);
        // Too few bytes to decide, but they could still begin a reply head: they wait in m_probe.
        // After a real HTTP status line the body is not probed at all.
        if (!m_sawStatusLine && m_probe.size() < 4 && IcyReplyHead::looksLikeHead(m_probe))
            return size;
        m_bodyStarted = true;
        m_inHead = !m_sawStatusLine && IcyReplyHead::looksLikeHead(m_probe);
        // The held bytes include this chunk. pending lives to the end of the function because the
        // view now points into it.
        pending.swap(m_probe);
        in = pending;
    }
    std::string afterHead;
    if (m_inHead) {
        switch (m_head.feed(in)) {
        case IcyReplyHead::State::NeedMore:
            return size;
        case IcyReplyHead::State::Failed:
            finish(DecoderError::HttpError);
            return 0;
        case IcyReplyHead::State::Complete:
            break;
        }
        m_inHead = false;
        if (m_head.metaint())
            m_stripper = IcyMetadataStripper(*m_head.metaint());
        if (!m_head.name().empty()) {
            std::lock_guard lock(m_mutex);
            m_name = m_head.name();
        }
        afterHead = m_head.rest();
        in = afterHead;
    }

    m_audio.clear();
    std::vector<IcyTitleMark> titles = m_stripper.feed(in, m_audio);
    std::lock_guard lock(m_mutex);
    for (IcyTitleMark& t : titles) {
        // From an offset in this chunk's audio to one in the whole stream: with 48000 bytes
        // already in and an offset of 1200, the title is due at 49200. This needs m_audioIn from
        // before the append below.
        t.offset += m_audioIn;
        if (t.offset <= m_audioOut)
            m_title = std::move(t.title);
        else
            m_pendingTitles.push_back(std::move(t));
    }
    m_buffer.append(m_audio);
    m_audioIn += m_audio.size();
    m_dataCv.notify_all();
    return size;
}

// The transfer thread: sets up one easy handle, drives it until it finishes, stalls or is aborted,
// then reports the end and frees everything.
void NetworkInput::run()
{
    const CurlLibrary* lib = Curl();
    if (!lib) {
        finish(DecoderError::NetworkError);
        return;
    }
    CURL* easy = lib->easy_init();
    CURLM* multi = lib->multi_init();
    if (!easy || !multi) {
        if (easy)
            lib->easy_cleanup(easy);
        if (multi)
            lib->multi_cleanup(multi);
        finish(DecoderError::OutOfMemory);
        return;
    }

    const std::string url = transferUrl(m_url, m_kind);
    // Asks the server for metadata blocks. Curl does not copy the list, so it is freed only after
    // the easy handle.
    curl_slist* headers = lib->slist_append(nullptr, "Icy-MetaData: 1");
    char errorText[CURL_ERROR_SIZE] = {};

    using WriteFn = size_t (*)(char*, size_t, size_t, void*);
    // Curl passes 1 as the item size, so n alone is the byte count. The typed variable makes the
    // lambda a plain function pointer, which the variadic curl_easy_setopt needs.
    WriteFn body = [](char* data, size_t, size_t n, void* self) {
        return static_cast<NetworkInput*>(self)->onBody(data, n);
    };
    WriteFn header = [](char* data, size_t, size_t n, void* self) {
        static_cast<NetworkInput*>(self)->onHeader(std::string_view(data, n));
        return n;
    };

    lib->easy_setopt(easy, CURLOPT_URL, url.c_str());
    lib->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so a reply cannot lead to a file or another
    // protocol.
    lib->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    lib->easy_setopt(easy, CURLOPT_USERAGENT, "Velkari");
    lib->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Statuses of 400 and above end the transfer instead of delivering the error page as audio.
    lib->easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // ICY servers answer "ICY 200 OK", which curl only passes through as HTTP/0.9;
    // the reply head is then read from the body (IcyReplyHead).
    lib->easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    // Limits the connection phase only; a stream may run without end, so no total time is set.
    lib->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeoutMs));
    lib->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    lib->easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    lib->easy_setopt(easy, CURLOPT_WRITEFUNCTION, body);
    lib->easy_setopt(easy, CURLOPT_WRITEDATA, this);
    lib->easy_setopt(easy, CURLOPT_HEADERFUNCTION, header);
    lib->easy_setopt(easy, CURLOPT_HEADERDATA, this);
    // Called once the connection stands; from then on silence counts as a stall.
    using PrereqFn = int (*)(void*, char*, char*, int, int);
    PrereqFn prereq = [](void* self, char*, char*, int, int) {
        static_cast<NetworkInput*>(self)->m_connected = true;
        return int(CURL_PREREQFUNC_OK);
    };
    lib->easy_setopt(easy, CURLOPT_PREREQFUNCTION, prereq);
    lib->easy_setopt(easy, CURLOPT_PREREQDATA, this);
    ApplyTrustedAuthorities(*lib, easy);
    lib->multi_add_handle(multi, easy);
    {
        std::lock_guard lock(m_mutex);
        // From here on read() and the destructor can interrupt the poll.
        m_multi = multi;
    }

    bool connected = false;
    for (;;) {
        int running = 0;
        lib->multi_perform(multi, &running);
        int queued = 0;
        bool done = false;
        while (CURLMsg* msg = lib->multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                done = true;
                if (msg->data.result == CURLE_OK && !m_bodyStarted && !m_probe.empty()) {
                    // A tiny headerless reply that never reached four bytes.
                    std::lock_guard lock(m_mutex);
                    m_buffer.append(m_probe);
                }
                finish(fromCurl(msg->data.result));
            }
        }
        if (done)
            break;

        bool resume = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_abort)
                break;
            // Resumes below 128 KiB, not just under the 256 KiB limit, so the transfer does not
            // flip between paused and running on each read.
            if (m_paused && m_buffer.size() - m_readPos < Capacity / 2) {
                m_paused = false;
                resume = true;
            }
        }
        const int64_t now = nowMs();
        if (resume) {
            m_lastDataMs = now; // time spent held back is not the server's silence
            // Called without the lock, since curl may run onBody inside this call and onBody takes
            // it. m_paused is cleared beforehand so that a new pause set there is kept.
            lib->easy_pause(easy, CURLPAUSE_CONT);
            continue;
        }
        if (!connected && m_connected) {
            connected = true;
            m_lastDataMs = now;
        }
        bool pausedNow;
        {
            std::lock_guard lock(m_mutex);
            pausedNow = m_paused;
        }
        // Silence counts only while connected and not held back; before that the connect timeout
        // applies.
        if (connected && !pausedNow && now - m_lastDataMs > m_readTimeoutMs) {
            finish(DecoderError::Timeout);
            break;
        }
        // The short wait also sets how often the stall check runs, so a timeout is noticed about
        // 50 ms late at most.
        lib->multi_poll(multi, nullptr, 0, pausedNow ? PausedPollMs : PollMs, nullptr);
    }

    {
        std::lock_guard lock(m_mutex);
        // Must precede the cleanup, or a wake-up from another thread could reach a freed handle.
        m_multi = nullptr;
    }
    finish(DecoderError::NetworkError); // only takes effect on an abort
    lib->multi_remove_handle(multi, easy);
    lib->easy_cleanup(easy);
    lib->multi_cleanup(multi);
    lib->slist_free_all(headers);
}

} // namespace velkari
