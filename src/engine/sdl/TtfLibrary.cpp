/*
 * Fills a table of SDL_ttf calls through loadOnce, looking each one up under its listed name with
 * "TTF_" put back in front.
 */
#include "engine/sdl/TtfLibrary.h"

#include "engine/sdl/SharedLibrary.h"

namespace engine::sdl {

const TtfLibrary* TtfLibrary::load(std::string* error) {
    auto fill = [](SharedLibrary& found, TtfLibrary& library) {
#define HALCYRA_TTF_FIND(name) found.find(library.name, "TTF_" #name);
        HALCYRA_TTF_CALLS(HALCYRA_TTF_FIND)
#undef HALCYRA_TTF_FIND
    };
    return loadOnce<TtfLibrary>("libSDL2_ttf-2.0.so.0", fill, error);
}

}  // namespace engine::sdl
