#include "engine/sdl/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace engine::sdl {

namespace {
constexpr const char* kLibrary = "libcurl.so.4";
}  // namespace

const CurlLibrary* CurlLibrary::load(std::string* error) {
    static std::once_flag once;
    static CurlLibrary library;
    static std::string failure;
    std::call_once(once, [] {
        void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);  // never closed, like a linked library
        if (!handle) {
            const char* why = dlerror();
            failure = why ? why : "cannot open " + std::string(kLibrary);
            return;
        }
#define HALCYRA_CURL_FIND(name)                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "curl_" #name));         \
    if (!library.name && failure.empty()) failure = std::string(kLibrary) + " lacks curl_" #name;
        HALCYRA_CURL_CALLS(HALCYRA_CURL_FIND)
#undef HALCYRA_CURL_FIND
        if (failure.empty() && library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) failure = "curl_global_init failed";
    });
    if (!failure.empty()) {
        if (error) *error = failure;
        return nullptr;
    }
    return &library;
}

}  // namespace engine::sdl
