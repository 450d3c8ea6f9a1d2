#pragma once
// Network input for the audio engine: one HTTP, HTTPS or "tcp://" (ICY server)
// transfer on a thread of its own, delivering only audio bytes (ICY reply heads and
// metadata blocks are taken out) through a bounded buffer.
//
// Threading: built, read and destroyed on the engine thread; the transfer runs on
// the object's own thread. Destroying the object aborts the transfer and joins the
// thread within about 50 ms. Nothing here blocks longer than the wait a caller asks.
// Failure: a refused or unresolvable connection, an HTTP error status, a connection
// or read timeout and a dropped connection end the input with error().

#include "playback/decoder.h"
#include "playback/icystream.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace velkari {

class NetworkInput
{
public:
    enum class Kind
    {
        Http,
        IcyServer
    };
    enum class Status
    {
        Data,
        Waiting,
        Ended,
        Failed
    };

    // `url` is an http://, https:// or tcp://host:port address (see classify()).
    NetworkInput(std::string url, Kind kind, int connectTimeoutMs, int readTimeoutMs);
    ~NetworkInput();
    NetworkInput(const NetworkInput&) = delete;
    NetworkInput& operator=(const NetworkInput&) = delete;

    // Moves up to `capacity` audio bytes into `out`, waiting at most `waitMs` for some
    // to arrive. Data while `got` > 0; Waiting when none came in time; Ended after the
    // last byte of a stream that closed normally; Failed when the transfer failed (and
    // no bytes remain).
    Status read(uint8_t* out, size_t capacity, size_t& got, int waitMs);

    DecoderError error() const;
    // The StreamTitle in force at the last audio byte read(): a title the server
    // sent ahead of audio still in the buffer waits until that audio is read.
    // Empty until the stream names one.
    std::string streamTitle() const;
    // What the server calls the stream (its icy-name header); empty when it says not.
    std::string streamName() const;

    // Which kind of network input a name is, if any: http:// and https:// are Http,
    // tcp:// is IcyServer. Other names are not network inputs.
    static bool classify(std::string_view name, Kind& kind);

private:
    void run();
    size_t onBody(const char* data, size_t size);
    void onHeader(std::string_view line);
    void finish(DecoderError error);

    const std::string m_url;
    const Kind m_kind;
    const int m_connectTimeoutMs;
    const int m_readTimeoutMs;

    mutable std::mutex m_mutex;
    std::condition_variable m_dataCv;
    std::string m_buffer; // audio bytes not yet read, from m_readPos
    size_t m_readPos = 0;
    bool m_ended = false;
    DecoderError m_error = DecoderError::None;
    std::string m_title;
    std::string m_name;
    // Titles waiting for their audio, at absolute audio byte offsets.
    std::deque<IcyTitleMark> m_pendingTitles;
    uint64_t m_audioIn = 0;  // audio bytes appended to m_buffer so far
    uint64_t m_audioOut = 0; // audio bytes read() so far
    bool m_abort = false;
    void* m_multi = nullptr; // CURLM*, for waking the transfer thread

    // Transfer-thread state.
    bool m_sawStatusLine = false; // curl parsed an HTTP status line
    bool m_bodyStarted = false;
    bool m_inHead = false; // the body begins with an ICY reply head
    std::string m_probe;   // first body bytes, until they tell which
    IcyReplyHead m_head;
    IcyMetadataStripper m_stripper;
    std::string m_audio; // scratch for stripped bytes
    int64_t m_lastDataMs = 0;
    bool m_connected = false;
    bool m_paused = false; // guarded by m_mutex

    std::thread m_thread;
};

} // namespace velkari
