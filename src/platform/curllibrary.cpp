/*
 * Loads libcurl at run time and hands out its functions as a table, and keeps extra certificate
 * authorities for transfers to trust beside the system's. Curl() opens the library on its first
 * call. The authorities sit in one mutex-guarded object, set by the Trust functions and put on a
 * handle by ApplyTrustedAuthorities(); a handle set up before a change keeps what it was given.
 */
#include "platform/curllibrary.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <mutex>

namespace velkari {

namespace {

template <typename F> bool bind(void* lib, F& slot, const char* name)
{
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

const CurlLibrary* open()
{
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    static CurlLibrary api;
    decltype(&curl_global_init) global_init = nullptr;
    // The chain stops at the first missing symbol, and a table with gaps is not handed out: the
    // library is closed and null returned.
    const bool all = bind(lib, global_init, "curl_global_init") &&
                     bind(lib, api.easy_init, "curl_easy_init") &&
                     bind(lib, api.easy_setopt, "curl_easy_setopt") &&
                     bind(lib, api.easy_perform, "curl_easy_perform") &&
                     bind(lib, api.easy_pause, "curl_easy_pause") &&
                     bind(lib, api.easy_cleanup, "curl_easy_cleanup") &&
                     bind(lib, api.easy_strerror, "curl_easy_strerror") &&
                     bind(lib, api.easy_getinfo, "curl_easy_getinfo") &&
                     bind(lib, api.multi_init, "curl_multi_init") &&
                     bind(lib, api.multi_add_handle, "curl_multi_add_handle") &&
                     bind(lib, api.multi_remove_handle, "curl_multi_remove_handle") &&
                     bind(lib, api.multi_perform, "curl_multi_perform") &&
                     bind(lib, api.multi_poll, "curl_multi_poll") &&
                     bind(lib, api.multi_wakeup, "curl_multi_wakeup") &&
                     bind(lib, api.multi_info_read, "curl_multi_info_read") &&
                     bind(lib, api.multi_cleanup, "curl_multi_cleanup") &&
                     bind(lib, api.slist_append, "curl_slist_append") &&
                     bind(lib, api.slist_free_all, "curl_slist_free_all");
    if (!all || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        dlclose(lib);
        return nullptr;
    }
    return &api;
}

// Larger than any bundle of authorities: a file beyond it was named by mistake.
constexpr std::streamsize kMostAuthorityBytes = 4 << 20;

struct Authorities
{
    std::mutex mutex;
    std::string extra;  // the named certificates, PEM
    std::string bundle; // the system's bundle and those, once a transfer asked
    bool bundled = false;
};

Authorities& authorities()
{
    static Authorities a;
    return a;
}

bool readText(const std::string& file, std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

void TrustAlsoAuthorities(std::string pem)
{
    Authorities& a = authorities();
    std::lock_guard lock(a.mutex);
    a.extra = std::move(pem);
    // The cached bundle was built with the earlier certificates; clearing it makes the next
    // ApplyTrustedAuthorities() build it anew.
    a.bundle.clear();
    a.bundled = false;
}

bool TrustAlsoAuthoritiesIn(const std::string& file, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    // One byte of room beyond the limit tells a file of exactly 4194304 bytes, which passes this
    // test, from a larger one, without reading the rest of it.
    std::string pem(static_cast<std::size_t>(kMostAuthorityBytes) + 1, '\0');
    in.read(pem.data(), static_cast<std::streamsize>(pem.size()));
    pem.resize(static_cast<std::size_t>(in.gcount()));
    if (static_cast<std::streamsize>(pem.size()) > kMostAuthorityBytes) {
        error = file + " is too large for a file of certificates";
        return false;
    }
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        error = file + " holds no certificate (PEM, \"-----BEGIN CERTIFICATE-----\")";
        return false;
    }
    TrustAlsoAuthorities(std::move(pem));
    return true;
}

void ApplyTrustedAuthorities(const CurlLibrary& lib, CURL* easy)
{
    Authorities& a = authorities();
    std::lock_guard lock(a.mutex);
    if (a.extra.empty())
        return;
    // The certificates given in memory take the place of the system's bundle
    // file, so the bundle goes with them.
    if (!a.bundled) {
        // libcurl names its default bundle file here. The joined text is kept, so later handles
        // skip the reading, and a change to that file goes unseen until the authorities are set
        // again.
        char* systemFile = nullptr;
        if (lib.easy_getinfo(easy, CURLINFO_CAINFO, &systemFile) == CURLE_OK && systemFile &&
            readText(systemFile, a.bundle))
            a.bundle += "\n";
        // The line break added above keeps a bundle without a final one from running into the
        // first extra certificate's BEGIN line.
        a.bundle += a.extra;
        a.bundled = true;
    }
    // CURL_BLOB_COPY makes libcurl take its own copy, so a.bundle may change once the lock is
    // released.
    curl_blob blob{a.bundle.data(), a.bundle.size(), CURL_BLOB_COPY};
    lib.easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
}

const CurlLibrary* Curl()
{
    // The result of the one attempt is kept, null included, so a failed load is not tried again in
    // this process.
    static const CurlLibrary* const api = open();
    return api;
}

} // namespace velkari
