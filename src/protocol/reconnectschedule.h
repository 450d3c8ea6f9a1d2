#pragma once
// How long the connection waits before its next attempt to win the service back.
// The first attempt after a loss goes at once; each one left unanswered doubles
// the pause (about 2, 4, 8, 16 s, then 30 s at most). Each pause is shortened by
// up to a quarter at random, so that the players of a service that restarted do
// not all log in again in the same second. Plain arithmetic on the caller's
// clock; not thread-safe.

#include <cstdint>
#include <functional>

namespace velkari {

class ReconnectSchedule
{
public:
    static constexpr int64_t kFirstPauseMs = 2000;
    static constexpr int64_t kLongestPauseMs = 30000;

    // `uniform` gives numbers in [0, 1); the default draws from a generator
    // seeded by the system's entropy.
    ReconnectSchedule();
    explicit ReconnectSchedule(std::function<double()> uniform);

    // The pause before the attempt that follows an unanswered one; each call
    // counts one more unanswered attempt.
    int64_t nextPauseMs();
    // Connected again, or the listener stopped: the next loss starts afresh.
    void reset() { m_unanswered = 0; }
    int unanswered() const { return m_unanswered; }

private:
    std::function<double()> m_uniform;
    int m_unanswered = 0;
};

} // namespace velkari
