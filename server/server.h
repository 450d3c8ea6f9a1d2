#pragma once
// velkari-server put together: the datagram loop on its own thread (socket, slow
// work, ticks), library rescans on another (a new library is handed to the loop
// when it is read), the web server on its threads, one store.
// start() binds both ports and returns; stop() tells the players and joins.

#include "options.h"
#include "ports.h"
#include "service.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velkari::server {

class Store;

class VelkariServer
{
public:
    VelkariServer(Options options, LogSink log);
    ~VelkariServer();

    // False with a message when a port cannot be bound or the store not opened.
    bool start(std::string& error);
    // A restart by default: the players are told and come back by themselves.
    void stop(Service::Stop how = Service::Stop::Restart);
    // Reads the library again now (safe from any thread).
    void requestRescan();

    int udpPort() const { return m_udpPort; }
    int httpPort() const { return m_httpPort; }
    Store& store();
    // Waits (timeoutMs at most) until the reports received so far are stored.
    bool flushReports(int timeoutMs);

private:
    struct Parts;
    void loop();
    void rescans();

    Options m_options;
    LogSink m_log;
    std::unique_ptr<Parts> m_parts;
    std::thread m_loop, m_web, m_scan;
    std::atomic<bool> m_stopping{false};
    std::atomic<Service::Stop> m_stopHow{Service::Stop::Restart};
    std::mutex m_scanMutex;
    int m_wakeFd = -1;     // wakes the loop: a library was read
    int m_scanWakeFd = -1; // wakes the rescan thread: read now, or stop
    int m_udpPort = 0, m_httpPort = 0;
};

} // namespace velkari::server
