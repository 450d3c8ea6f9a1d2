#pragma once
// A small HTTP/1.0 server on a loopback ephemeral port for download tests: one
// canned answer per path, one request per connection.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velkari::test {

class LoopbackHttpServer
{
public:
    struct Answer
    {
        int status = 200;
        std::string contentType = "image/jpeg";
        std::string body;
        // How long the server waits before it answers (a slow server).
        std::chrono::milliseconds delay{0};
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    void serve(const std::string& path, Answer answer);
    // Stops listening; the port is then closed (connections are refused).
    void stop();
    // While held, every answer waits (its request read) until release(): requests
    // made meanwhile are all under way before the first of them ends.
    void hold();
    void release();
    std::string url(const std::string& path) const;
    // Request lines seen so far ("GET /x HTTP/1.1"), with their User-Agent header.
    int requestCount() const { return m_requests.load(); }
    std::string lastUserAgent() const;

private:
    void acceptLoop();
    void answer(int client);

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::condition_variable m_holdChanged;
    bool m_held = false;
    std::string m_lastUserAgent;
};

} // namespace velkari::test
