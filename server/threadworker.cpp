/*
 * Runs jobs on a fixed set of threads and hands their done parts to the thread that calls
 * runFinished(). submit() queues a job; run() does its work outside the lock, then moves the done
 * part to m_finished and writes to the eventfd. One mutex guards both queues and the counts.
 */
#include "threadworker.h"

#include <exception>
#include <sys/eventfd.h>
#include <unistd.h>

namespace velkari::server {

ThreadWorker::ThreadWorker(int threads, std::size_t maxQueued)
    : m_maxQueued(maxQueued), m_eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

ThreadWorker::~ThreadWorker()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so no thread can test its wait condition before the change and then
        // sleep through the notify.
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    if (m_eventFd >= 0)
        close(m_eventFd);
}

void ThreadWorker::submit(std::function<void()> work, std::function<void()> done)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Job{std::move(work), std::move(done)});
        ++m_inFlight;
    }
    m_wake.notify_one();
}

bool ThreadWorker::busy() const
{
    std::lock_guard lock(m_mutex);
    // A job counts from submit() until runFinished() collects it, so finished jobs take room too;
    // submit() itself refuses nothing.
    return m_inFlight >= m_maxQueued;
}

void ThreadWorker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping && (!m_finishQueue || m_queue.empty()))
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Nothing thrown leaves the thread: the job's done part still runs.
        try {
            job.work();
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("unknown error");
        }
        {
            std::lock_guard lock(m_mutex);
            m_finished.push_back(std::move(job.done));
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_eventFd, &one, sizeof one);
    }
}

void ThreadWorker::failed(const char* what)
{
    std::lock_guard lock(m_mutex);
    ++m_failures;
    if (m_failureLog)
        m_failureLog("a background job failed (" + std::to_string(m_failures) +
                     " so far): " + what);
}

void ThreadWorker::runFinished()
{
    uint64_t count;
    // Emptied before the swap: a job that finishes after the swap signals again, while the other
    // order could swallow its signal.
    [[maybe_unused]] ssize_t n = read(m_eventFd, &count, sizeof count);
    std::deque<std::function<void()>> finished;
    {
        std::lock_guard lock(m_mutex);
        finished.swap(m_finished);
        // Counted off before the done parts run, and those run without the lock, so one of them
        // may call submit() or busy().
        m_inFlight -= finished.size();
    }
    for (auto& done : finished) {
        try {
            done();
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("unknown error");
        }
    }
}

} // namespace velkari::server
