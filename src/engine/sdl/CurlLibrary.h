#pragma once
// libcurl's calls, reached through dlopen on the HTTP worker the first time a request is sent:
// linked, it and the two dozen libraries it brings (TLS, HTTP/2, SSH, LDAP, Kerberos...) would
// be mapped and relocated before the game's first frame.
#include <curl/curl.h>

#include <string>

namespace engine::sdl {

// The calls the desktop's HTTP uses, each named as in libcurl without its "curl_" prefix.
#define HALCYRA_CURL_CALLS(X)                                                                       \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_strerror) X(easy_cleanup)   \
    X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle) X(multi_perform)    \
    X(multi_poll) X(multi_info_read) X(multi_wakeup)

struct CurlLibrary {
#define HALCYRA_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
    HALCYRA_CURL_CALLS(HALCYRA_CURL_POINTER)
#undef HALCYRA_CURL_POINTER

    // Opens and initialises the library the first time (from any thread; later calls wait for
    // the first) and returns its calls; null, with `error` saying why, when it cannot.
    static const CurlLibrary* load(std::string* error = nullptr);
};

}  // namespace engine::sdl
