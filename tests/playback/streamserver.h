#pragma once
// A small stream server on loopback for the network input tests: accepts
// connections on an ephemeral port and answers each one with the same script.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velkari::test {

class StreamServer
{
public:
    struct Script
    {
        std::string head;     // the reply head, sent as is ("HTTP/1.0 200 OK\r\n...")
        std::string body;     // audio bytes
        size_t metaint = 0;   // insert a metadata block after every `metaint` bytes
        std::string metadata; // the text of each block ("StreamTitle='...';")
        size_t stallAfter = std::string::npos; // send this many body bytes, then go quiet
        bool answer = true;                    // false: read the request and never reply
    };

    explicit StreamServer(Script script);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& scheme = "http") const;
    std::vector<std::string> requests() const;

    // The bytes a client sees after the head, metadata blocks included.
    static std::string interleave(const std::string& body, size_t metaint,
                                  const std::string& metadata);

private:
    void run();
    void serve(int fd);
    bool sendAll(int fd, const char* data, size_t size);

    Script m_script;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace velkari::test
