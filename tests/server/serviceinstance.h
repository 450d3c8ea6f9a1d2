#pragma once
// A service started in the test's own process, on loopback, whose log lines the
// test reads back.

#include "options.h"
#include "passwords.h"
#include "server.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velkari::server::test {

struct ServiceInstance
{
    // Over the library and the store, at port (0: any; a given one is shared, so
    // a second instance may listen there too); `tune` sets what a test wants besides.
    void start(const std::filesystem::path& lib, const std::string& store, int port,
               const std::function<void(Options&)>& tune = {})
    {
        Options o;
        o.library = lib.string();
        o.database = store;
        o.address = o.httpAddress = o.publicHost = "127.0.0.1";
        o.port = port;
        o.sharePort = port != 0;
        o.httpPort = 0;
        o.hashCost = HashCost::Minimum;
        o.rescanSeconds = 0;
        if (tune)
            tune(o);
        server = std::make_unique<VelkariServer>(o, [this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
        });
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
    }

    bool heard(const std::string& what)
    {
        std::lock_guard lock(mutex);
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(what) != std::string::npos;
        });
    }

    std::mutex mutex;
    std::vector<std::string> log;
    std::unique_ptr<VelkariServer> server;
};

} // namespace velkari::server::test
