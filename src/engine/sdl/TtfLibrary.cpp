#include "engine/sdl/TtfLibrary.h"

#include <mutex>

#include "engine/sdl/SharedLibrary.h"

namespace engine::sdl {

const TtfLibrary* TtfLibrary::load(std::string* error) {
    static std::once_flag once;
    static TtfLibrary library;
    static std::string failure;
    std::call_once(once, [] {
        SharedLibrary found("libSDL2_ttf-2.0.so.0");
#define HALCYRA_TTF_FIND(name) found.find(library.name, "TTF_" #name);
        HALCYRA_TTF_CALLS(HALCYRA_TTF_FIND)
#undef HALCYRA_TTF_FIND
        failure = found.failure();
    });
    if (!failure.empty()) {
        if (error) *error = failure;
        return nullptr;
    }
    return &library;
}

}  // namespace engine::sdl
