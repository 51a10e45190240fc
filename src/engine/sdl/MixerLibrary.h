#pragma once
// SDL_mixer's calls, reached through dlopen instead of being linked: the library and the
// decoders it pulls in (a dozen more libraries) would otherwise be mapped and relocated before
// the game's first frame, and a game started with --no-sound never loads them at all.
#include <SDL_mixer.h>

#include <string>

namespace engine::sdl {

// The calls the desktop's sound uses, each named as in SDL_mixer without its "Mix_" prefix.
#define HALCYRA_MIXER_CALLS(X)                                                                             \
    X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(ChannelFinished) X(HookMusicFinished) \
    X(LoadWAV_RW) X(FreeChunk) X(LoadMUS_RW) X(FreeMusic) X(PlayChannel) X(PlayMusic) X(Playing)         \
    X(HaltChannel) X(HaltMusic) X(Volume) X(VolumeMusic) X(Pause) X(PauseMusic) X(Resume) X(ResumeMusic)

struct MixerLibrary {
#define HALCYRA_MIXER_POINTER(name) decltype(&Mix_##name) name = nullptr;
    HALCYRA_MIXER_CALLS(HALCYRA_MIXER_POINTER)
#undef HALCYRA_MIXER_POINTER

    // Opens the library the first time (from any thread; later calls wait for the first) and
    // returns its calls; null, with `error` saying why, when it or one of its calls is missing.
    static const MixerLibrary* load(std::string* error = nullptr);
};

}  // namespace engine::sdl
