#pragma once
// The production Worker: a few threads run the work; finished jobs wait in a queue
// until the datagram loop calls runFinished(). notifyFd() becomes readable when a
// job has finished, so the loop can poll it beside its socket.

#include "ports.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace velkari::server {

class ThreadWorker final : public Worker
{
public:
    ThreadWorker(int threads, std::size_t maxQueued);
    ~ThreadWorker() override;

    void submit(std::function<void()> work, std::function<void()> done) override;
    bool busy() const override;

    int notifyFd() const { return m_eventFd; }
    // Work still queued when the worker is destroyed is done first instead of
    // dropped (the store's writes at shutdown).
    void finishQueuedOnStop() { m_finishQueue = true; }
    // Runs the done part of every finished job on the calling thread.
    void runFinished();
    // Where a job that threw is told. The worker is the jobs' one error boundary:
    // neither part of a job lets an exception out, and the done part of a job
    // whose work threw still runs.
    void setFailureLog(LogSink log)
    {
        std::lock_guard lock(m_mutex);
        m_failureLog = std::move(log);
    }
    // Parts of jobs that threw since the start.
    uint64_t failures() const
    {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }

private:
    struct Job
    {
        std::function<void()> work, done;
    };
    void run();
    void failed(const char* what);

    const std::size_t m_maxQueued;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::deque<std::function<void()>> m_finished;
    std::size_t m_inFlight = 0;
    bool m_stopping = false;
    bool m_finishQueue = false;
    int m_eventFd = -1;
    LogSink m_failureLog;
    uint64_t m_failures = 0;
    std::vector<std::thread> m_threads;
};

} // namespace velkari::server
