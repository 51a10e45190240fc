// halcyra_bare_window: the least a program can do to show the game's window: open the same
// window (title, size, flags) with the same renderer, present one black frame, and quit. The
// start-up tool measures the game's first menu frame against this.
//   halcyra_bare_window [--size WxH]    (SDL_RENDER_DRIVER=software picks the software renderer)
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int width = 480, height = 800;
    if (argc == 3 && std::strcmp(argv[1], "--size") == 0 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fputs("usage: halcyra_bare_window [--size WxH]\n", stderr);
        return 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("HALCYRA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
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
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
