#include "engine/sdl/TtfLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace engine::sdl {

namespace {
constexpr const char* kLibrary = "libSDL2_ttf-2.0.so.0";
}  // namespace

const TtfLibrary* TtfLibrary::load(std::string* error) {
    static std::once_flag once;
    static TtfLibrary library;
    static std::string failure;
    std::call_once(once, [] {
        // never closed: its calls live as long as the process
        void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = why ? why : "cannot open " + std::string(kLibrary);
            return;
        }
#define HALCYRA_TTF_FIND(name)                                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "TTF_" #name));          \
    if (!library.name && failure.empty()) failure = std::string(kLibrary) + " lacks TTF_" #name;
        HALCYRA_TTF_CALLS(HALCYRA_TTF_FIND)
#undef HALCYRA_TTF_FIND
    });
    if (!failure.empty()) {
        if (error) *error = failure;
        return nullptr;
    }
    return &library;
}

}  // namespace engine::sdl
