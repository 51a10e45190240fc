#include "engine/sdl/MixerLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace engine::sdl {

namespace {
constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";
}  // namespace

const MixerLibrary* MixerLibrary::load(std::string* error) {
    static std::once_flag once;
    static MixerLibrary library;
    static std::string failure;
    std::call_once(once, [] {
        // never closed: its calls and the mixer's threads live as long as the process
        void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = why ? why : "cannot open " + std::string(kLibrary);
            return;
        }
#define HALCYRA_MIXER_FIND(name)                                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "Mix_" #name));          \
    if (!library.name && failure.empty()) failure = std::string(kLibrary) + " lacks Mix_" #name;
        HALCYRA_MIXER_CALLS(HALCYRA_MIXER_FIND)
#undef HALCYRA_MIXER_FIND
    });
    if (!failure.empty()) {
        if (error) *error = failure;
        return nullptr;
    }
    return &library;
}

}  // namespace engine::sdl
