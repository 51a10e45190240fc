#pragma once
// SDL_ttf's calls, reached through dlopen: linked, it and what it brings (FreeType, HarfBuzz,
// GLib) would load before the game's first frame, which draws no text field. The platform
// opens it on a worker once the first frame is shown; the first text drawn before that opens
// it then.
#include <SDL_ttf.h>

#include <string>

namespace engine::sdl {

// The calls the renderer uses, each named as in SDL_ttf without its "TTF_" prefix.
#define HALCYRA_TTF_CALLS(X) X(WasInit) X(Init) X(Quit) X(OpenFont) X(CloseFont) X(RenderUTF8_Blended)

struct TtfLibrary {
#define HALCYRA_TTF_POINTER(name) decltype(&TTF_##name) name = nullptr;
    HALCYRA_TTF_CALLS(HALCYRA_TTF_POINTER)
#undef HALCYRA_TTF_POINTER

    // Opens the library the first time (from any thread; later calls wait for the first) and
    // returns its calls; null, with `error` saying why, when it or one of its calls is missing.
    static const TtfLibrary* load(std::string* error = nullptr);
};

}  // namespace engine::sdl
