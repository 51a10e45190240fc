/*
 * Fills a table of libcurl function pointers from the shared library at run time and initialises
 * libcurl once they are found.
 */
#include "engine/sdl/CurlLibrary.h"

#include "engine/sdl/SharedLibrary.h"

namespace engine::sdl {

const CurlLibrary* CurlLibrary::load(std::string* error) {
    auto fill = [](SharedLibrary& found, CurlLibrary& library) {
#define HALCYRA_CURL_FIND(name) found.find(library.name, "curl_" #name);
        // Expands to one lookup per listed call, so easy_init is filled from "curl_easy_init".
        HALCYRA_CURL_CALLS(HALCYRA_CURL_FIND)
#undef HALCYRA_CURL_FIND
        if (found.failure().empty() && library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            found.fail("curl_global_init failed");
    };
    return loadOnce<CurlLibrary>("libcurl.so.4", fill, error);
}

}  // namespace engine::sdl
