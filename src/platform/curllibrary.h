#pragma once
// libcurl, opened the first time a transfer is made. Linked at start it would bring
// its TLS, Kerberos, LDAP and SSH libraries into every player: megabytes of pages
// the loader touches for a player that may never fetch anything. Once opened it
// stays; the process's end releases it.

#include <curl/curl.h>
#include <string>

namespace velkari {

struct CurlLibrary
{
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Opens and sets up libcurl once (safe from any thread); null when it cannot be
// opened, and then no transfer can be made.
const CurlLibrary* Curl();

// Authorities an https transfer trusts beside the system's own: the PEM
// certificates of a private authority (--ca-file), for a service whose
// certificate it signed. Empty: the system's only.
void TrustAlsoAuthorities(std::string pem);
// The same from a file; false, with the reason, when it holds no certificate.
bool TrustAlsoAuthoritiesIn(const std::string& file, std::string& error);
// A transfer's certificate check: the system's authorities and those above.
void ApplyTrustedAuthorities(const CurlLibrary& lib, CURL* easy);

} // namespace velkari
