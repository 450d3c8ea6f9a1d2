#pragma once
// Holds back the log lines one peer causes once it causes too many, so that a
// flood of requests cannot fill the disk. Each source (an IPv4 address) may
// write a burst, then a line now and then; all peers together have a larger
// allowance, which bounds a flood from many (forged) addresses too. What is
// held back is counted, and the count is written once the source may write
// again. Safe from any thread.

#include "ports.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velkari::server {

class LogLimiter
{
public:
    struct Limits
    {
        double burst = 100;     // lines a quiet source may write at once
        double perSecond = 2;   // and then, on average
        double allBurst = 2000; // the same for all sources together
        double allPerSecond = 200;
        std::size_t maxSources = 4096; // more share one allowance
    };

    LogLimiter(LogSink out, std::function<int64_t()> nowMs, Limits limits);
    LogLimiter(LogSink out, std::function<int64_t()> nowMs)
        : LogLimiter(std::move(out), std::move(nowMs), Limits{})
    {
    }

    void line(uint32_t source, const std::string& text);
    // Writes the counts of sources that were held back and may write again, and
    // forgets quiet sources. Called a few times a second.
    void flush();

    PeerLogSink sink()
    {
        return [this](uint32_t source, const std::string& text) { line(source, text); };
    }

private:
    struct Bucket
    {
        double tokens = 0;
        int64_t refilledMs = 0;
        uint64_t held = 0;
    };
    void refill(Bucket& b, double burst, double perSecond, int64_t now) const;
    void report(uint32_t source, Bucket& b);

    LogSink m_out;
    std::function<int64_t()> m_now;
    Limits m_limits;
    std::mutex m_mutex;
    std::unordered_map<uint32_t, Bucket> m_sources;
    Bucket m_others; // sources past maxSources
    Bucket m_all;
    uint64_t m_heldByAll = 0;
};

} // namespace velkari::server
