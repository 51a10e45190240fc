/*
 * Expands the header's list of calls into one lookup each, so Init is filled from "Mix_Init" in
 * the SDL_mixer library named to loadOnce.
 */
#include "engine/sdl/MixerLibrary.h"

#include "engine/sdl/SharedLibrary.h"

namespace engine::sdl {

const MixerLibrary* MixerLibrary::load(std::string* error) {
    auto fill = [](SharedLibrary& found, MixerLibrary& library) {
#define HALCYRA_MIXER_FIND(name) found.find(library.name, "Mix_" #name);
        HALCYRA_MIXER_CALLS(HALCYRA_MIXER_FIND)
#undef HALCYRA_MIXER_FIND
    };
    return loadOnce<MixerLibrary>("libSDL2_mixer-2.0.so.0", fill, error);
}

}  // namespace engine::sdl
