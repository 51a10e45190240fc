#include "engine/sdl/MixerLibrary.h"

#include <mutex>

#include "engine/sdl/SharedLibrary.h"

namespace engine::sdl {

const MixerLibrary* MixerLibrary::load(std::string* error) {
    static std::once_flag once;
    static MixerLibrary library;
    static std::string failure;
    std::call_once(once, [] {
        SharedLibrary found("libSDL2_mixer-2.0.so.0");
#define HALCYRA_MIXER_FIND(name) found.find(library.name, "Mix_" #name);
        HALCYRA_MIXER_CALLS(HALCYRA_MIXER_FIND)
#undef HALCYRA_MIXER_FIND
        failure = found.failure();
    });
    if (!failure.empty()) {
        if (error) *error = failure;
        return nullptr;
    }
    return &library;
}

}  // namespace engine::sdl
