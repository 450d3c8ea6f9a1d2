#pragma once
// libcurl's process-wide set-up, done the first time a transfer is made: it loads
// and initialises the TLS library, megabytes a player that never fetches anything
// has no use for. Never undone; the process's end releases it.

#include <curl/curl.h>

namespace velkari {

inline void InitCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

} // namespace velkari
