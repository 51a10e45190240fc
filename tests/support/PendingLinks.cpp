// Level.cpp refers to Wave::tick and Level::load_paths, which the formations work supplies and
// which are not merged into this branch yet. These weak definitions only let the test binary
// link; the real ones replace them as soon as they exist. No test reaches them.
#include <cstdio>
#include <cstdlib>

#include "formations/Wave.h"
#include "world/Level.h"

__attribute__((weak)) void Wave::tick(float) {
    std::fprintf(stderr, "Wave::tick is not linked into this build\n");
    std::abort();
}

__attribute__((weak)) void Level::load_paths() {
    std::fprintf(stderr, "Level::load_paths is not linked into this build\n");
    std::abort();
}
