// Builds the worst-load world and plays N frames of it, for callgrind to count:
//   valgrind --tool=callgrind --toggle-collect=halcyra_measured_frame halcyra_tick_probe N [LOAD]
// LOAD is the load multiple (1 by default; see WorstLoad).
// Only the frames are collected (not the start-up, nor the top-ups between them).
#include <cstdio>
#include <cstdlib>

#include "WorstLoad.h"

extern "C" __attribute__((noinline)) void halcyra_measured_frame(WorstLoad* world) { world->frame(); }

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    int multiple = argc > 2 ? std::atoi(argv[2]) : 1;
    if (frames < 1 || multiple < 1) {
        std::fputs("usage: halcyra_tick_probe [FRAMES] [LOAD]\n", stderr);
        return 2;
    }
    WorstLoad world(1, multiple);
    WorstLoad::Load sum;
    for (int i = 0; i < frames; ++i) {
        world.top_up();
        sum += world.load();
        halcyra_measured_frame(&world);
    }
    double n = frames;
    std::printf(
        "frames %d; load per frame: enemies %.1f, enemy bullets %.1f, player bullets %.1f, particles %.1f, "
        "powerups %.1f\n",
        frames, sum.enemies / n, sum.enemy_bullets / n, sum.player_bullets / n, sum.particles / n, sum.powerups / n);
    return 0;
}
