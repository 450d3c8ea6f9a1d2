#pragma once
// Starting a program of ours as a real child process in tests.

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velkari::test {

class ChildProcess
{
public:
    // env entries "NAME=value" are added to (or replace in) the test's environment.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        m_pid = fork();
        if (m_pid == 0) {
            for (const auto& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~ChildProcess()
    {
        if (running())
            kill(SIGKILL);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void kill(int signal)
    {
        ::kill(m_pid, signal);
        waitExit(std::chrono::seconds(10));
    }
    // The exit status, or -1 when it has not ended within the time.
    int waitExit(std::chrono::milliseconds limit)
    {
        if (m_done)
            return m_status;
        auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_done = true;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return m_status;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool running() { return waitExit(std::chrono::milliseconds(0)) == -1; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = -1;
};

// Polls a condition until it holds or the time is up.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

} // namespace velkari::test
