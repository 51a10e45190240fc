// halcyra_bare_window: the least a program can do to show the game's window: open the same
// window (title, size, flags) with the same renderer, present one black frame, and quit. The
// start-up tool measures the game's first menu frame against this.
//   halcyra_bare_window [--size WxH] [--frames N] [--sound]
// With --frames it then draws N more frames of one small textured quad (the least a game draws)
// and prints its memory as the frame tool does, the floor for the game's own memory on this
// driver; --sound also plays silence on a sound device meanwhile, as the game's sound does.
// SDL_RENDER_DRIVER=software picks the software renderer.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ProcessMemory.h"

namespace {

struct Options {
    int width = 480, height = 800;
    int frames = 0;
    bool sound = false;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--size") == 0 && value) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) return false;
        } else if (std::strcmp(argv[i], "--frames") == 0 && value) {
            if (std::sscanf(argv[++i], "%d", &options.frames) != 1 || options.frames < 0) return false;
        } else if (std::strcmp(argv[i], "--sound") == 0) {
            options.sound = true;
        } else {
            return false;
        }
    }
    return true;
}

// One 64x64 picture drawn where the frame number puts it, the frame cleared first.
void draw_frames(SDL_Renderer* renderer, const Options& options) {
    constexpr int kSide = 64;
    std::vector<Uint32> pixels(kSide * kSide);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xff000000u | static_cast<Uint32>(i * 2654435761u >> 8);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
    if (!texture) return;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSide * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    for (int frame = 0; frame < options.frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_RenderClear(renderer);
        const SDL_Rect where{frame % (options.width - kSide), options.height / 2, kSide, kSide};
        SDL_RenderCopy(renderer, texture, nullptr, &where);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(texture);
}

SDL_AudioDeviceID open_silence() {
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = [](void*, Uint8* stream, int bytes) { std::memset(stream, 0, static_cast<size_t>(bytes)); };
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    return device;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs("usage: halcyra_bare_window [--size WxH] [--frames N] [--sound]\n", stderr);
        return 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("HALCYRA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                          options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    auto presented = std::chrono::steady_clock::now();
    std::fprintf(stderr, "first frame presented at %lld ns (steady clock)\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(presented.time_since_epoch()).count()));
    if (options.frames > 0) {
        SDL_AudioDeviceID device = 0;
        if (options.sound && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) device = open_silence();
        if (options.sound && device == 0) std::fprintf(stderr, "no sound device: %s\n", SDL_GetError());
        draw_frames(renderer, options);
        print_memory();
        if (device != 0) SDL_CloseAudioDevice(device);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
