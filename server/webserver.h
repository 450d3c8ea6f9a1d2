#pragma once
// The service's web side: the track and spot streams (under "raved.cgi?", which
// the player recognises as a service stream), covers, banners and liner pictures,
// and the pages the player opens in a browser (home, help, download, artist,
// reviews, shop, sponsor), generated from the library and the store on request.
// Runs its own threads; reads the library through SharedLibrary.

#include "library.h"
#include "ports.h"
#include "store.h"

#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
}

namespace velkari::server {

// The current library, handed between the datagram loop and the web threads.
class SharedLibrary
{
public:
    std::shared_ptr<const Library> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_library;
    }
    void set(std::shared_ptr<const Library> library)
    {
        std::lock_guard lock(m_mutex);
        m_library = std::move(library);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Library> m_library = std::make_shared<Library>();
};

struct WebConfig
{
    std::string webBase; // "http://host:port/"
    int latestVersion = 800;
};

class WebServer
{
public:
    WebServer(Store& store, const SharedLibrary& library, WebConfig config, LogSink log);
    ~WebServer();

    // Binds; port 0 picks a free one. Answers the bound port, or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); blocks.
    void run();
    // True once run() is serving; stop() before that would not reach it.
    bool running() const;
    void stop();

private:
    void routes();

    Store& m_store;
    const SharedLibrary& m_library;
    WebConfig m_config;
    LogSink m_log;
    std::unique_ptr<httplib::Server> m_http;
};

} // namespace velkari::server
