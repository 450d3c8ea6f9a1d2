#pragma once
// What the engine benchmarks share: CPU time of this process and of a child, and
// prompts that show nothing.

#include "platform/prompts.h"

#include <cstdio>
#include <sys/resource.h>

namespace velkari::bench {

inline double cpuSeconds(const rusage& r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

inline double selfCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return cpuSeconds(r);
}

// Says on stderr what a box or a notice would have shown.
class StderrPrompts final : public Prompts
{
public:
    void messageBox(const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    NoticeResult notice(const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return NoticeResult::Ok;
    }
};

} // namespace velkari::bench
