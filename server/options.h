#pragma once
// velkari-server's command line.

#include "passwords.h"

#include <optional>
#include <string>
#include <vector>

namespace velkari::server {

struct Options
{
    std::string library = "library";
    std::string database = "velkari-server.db";
    std::string address = "0.0.0.0";
    int port = 3167;
    std::string httpAddress; // empty: the same as address
    int httpPort = 3168;
    std::string publicHost; // empty: derived from the addresses
    std::string mediaBase;  // empty: the built-in web server serves the media
    int latestVersion = 800;
    int minVersion = 0;
    int bannerSeconds = 30;
    int paneEvery = 4;
    int echoSeconds = 120;
    int sessionTimeout = 100;
    int rescanSeconds = 600;
    int keepDays = 0; // raw reports older than this become daily counts; 0 keeps them
    int maxSessions = 5000;
    int maxSessionsPerAddress = 50;
    int hashThreads = 2;
    int httpPerAddress = 100;
    std::string tlsCert, tlsKey;   // PEM files: the web side speaks HTTPS
    std::string channelKey;        // the sealed channel's key file; empty: plain wire only
    int httpAddressRateKiB = 8192; // KiB/s; 0 for no share
    HashCost hashCost = HashCost::Interactive;
    std::string readyFile;
    bool quiet = false;
    bool sharePort = false; // SO_REUSEPORT: several instances on one UDP port
    // With a PostgreSQL store, sessions are kept in it (any instance carries any
    // conversation on) unless this is set.
    bool localSessions = false;
};

// Null and a message (or the help or version text, with help set) when the command line is
// not usable.
struct ParseResult
{
    std::optional<Options> options;
    std::string message;
    bool help = false;
};
ParseResult parseOptions(const std::vector<std::string>& args);
std::string helpText();
// "velkari-server 0.8" and a line feed.
std::string versionText();

} // namespace velkari::server
