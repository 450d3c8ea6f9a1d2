#pragma once
// How the service is set up: where its media are, what players it serves, how
// long it waits for them and how many it holds.

#include "media.h"
#include "passwords.h"
#include "wire.h"

#include <cstddef>
#include <string>

namespace velkari::server {

struct ServiceConfig
{
    std::string mediaHost = "127.0.0.1:3168"; // host:port of the web server
    // Empty: the web server serves the media too. Else an http:// address ending in
    // "/" under which a static server has the library folder.
    std::string mediaBase;
    int latestVersion = kClientVersion; // older players are told to update
    int minVersion = 0;                 // older players are outdated
    int bannerSeconds = 30;
    int paneEvery = 4; // every n-th event is a pane event or a recall; 0 never
    int echoSeconds = 120;
    int sessionTimeoutSeconds = 100;
    // Five unanswered sends end a session only when the player has also been
    // silent this long: longer than its own keep-alive period and give-up, so on
    // a lossy link the player, not the server, decides the session is lost.
    int lostSilenceSeconds = 45;
    std::size_t maxSessions = 5000;
    std::size_t maxSessionsPerAddress = 50; // players behind one router share an address
    std::size_t maxPendingPerSession = 256;
    HashCost hashCost = HashCost::Interactive;

    bool https = false; // the web server speaks HTTPS
    std::string webBase() const { return (https ? "https://" : "http://") + mediaHost + "/"; }
    MediaAddresses media() const { return MediaAddresses(webBase(), mediaBase); }
};

} // namespace velkari::server
