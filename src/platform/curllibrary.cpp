/*
 * Loads libcurl at run time and fills a table of function pointers for callers to use in place of
 * linked functions. Curl() runs open() once and keeps the result, null included, so a failed load
 * is not tried again.
 */
#include "platform/curllibrary.h"

#include <dlfcn.h>

namespace velkari {

namespace {

template <typename F> bool bind(void* lib, F& slot, const char* name)
{
    // F comes from the slot, declared with decltype of the function in curl.h, so the pointer gets
    // the matching signature.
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
    // The chain stops at the first missing name; the partly filled table is then not handed out.
    const bool all = bind(lib, global_init, "curl_global_init") &&
                     bind(lib, api.easy_init, "curl_easy_init") &&
                     bind(lib, api.easy_setopt, "curl_easy_setopt") &&
                     bind(lib, api.easy_perform, "curl_easy_perform") &&
                     bind(lib, api.easy_pause, "curl_easy_pause") &&
                     bind(lib, api.easy_cleanup, "curl_easy_cleanup") &&
                     bind(lib, api.easy_strerror, "curl_easy_strerror") &&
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
    // global_init runs only once every name is bound, and before any caller can see the table.
    if (!all || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        dlclose(lib);
        return nullptr;
    }
    return &api;
}

} // namespace

const CurlLibrary* Curl()
{
    // The language lets one thread initialise a local static while others wait.
    static const CurlLibrary* const api = open();
    return api;
}

} // namespace velkari
