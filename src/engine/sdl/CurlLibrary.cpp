#include "engine/sdl/CurlLibrary.h"

#include <mutex>

#include "engine/sdl/SharedLibrary.h"

namespace engine::sdl {

const CurlLibrary* CurlLibrary::load(std::string* error) {
    static std::once_flag once;
    static CurlLibrary library;
    static std::string failure;
    std::call_once(once, [] {
        SharedLibrary found("libcurl.so.4");
#define HALCYRA_CURL_FIND(name) found.find(library.name, "curl_" #name);
        HALCYRA_CURL_CALLS(HALCYRA_CURL_FIND)
#undef HALCYRA_CURL_FIND
        if (found.failure().empty() && library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            found.fail("curl_global_init failed");
        failure = found.failure();
    });
    if (!failure.empty()) {
        if (error) *error = failure;
        return nullptr;
    }
    return &library;
}

}  // namespace engine::sdl
