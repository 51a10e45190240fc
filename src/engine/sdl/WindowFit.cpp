/*
 * Works out window sizes in whole pixels from the usable area less the decorations. smallestWindow
 * takes its upper limit from fitWindow, which keeps the design's aspect; holdToScreen clamps each
 * side on its own, so the aspect may change.
 */
#include "engine/sdl/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

WindowSize fitWindow(float scale, int design_w, int design_h, int usable_w, int usable_h) {
    float room_w = static_cast<float>(std::max(usable_w - kDecorationWidth, 1));
    float room_h = static_cast<float>(std::max(usable_h - kDecorationHeight, 1));
    // An 800 x 600 design in a usable 816 x 648 has 800 x 600 of room: fits is 1, and a scale of 2
    // comes down to 1.
    float fits = std::min(room_w / static_cast<float>(design_w), room_h / static_cast<float>(design_h));
    float chosen = scale > 0 ? std::min(scale, fits) : fits;
    chosen = std::max(chosen, 0.25f);
    auto side = [&](int design, float room) {
        long wanted = std::lround(static_cast<float>(design) * chosen);
        // At the quarter-size floor the window may be larger than the room, so the cap applies
        // only above it.
        return static_cast<int>(chosen > 0.25f ? std::min(wanted, std::lround(room)) : wanted);
    };
    return {side(design_w, room_w), side(design_h, room_h)};
}

WindowSize holdToScreen(WindowSize asked, int usable_w, int usable_h) {
    return {std::clamp(asked.width, 1, std::max(usable_w - kDecorationWidth, 1)),
            std::clamp(asked.height, 1, std::max(usable_h - kDecorationHeight, 1))};
}

WindowSize smallestWindow(float legible, int design_w, int design_h, int usable_w, int usable_h) {
    WindowSize fits = fitWindow(0, design_w, design_h, usable_w, usable_h);
    WindowSize least{static_cast<int>(std::ceil(static_cast<float>(design_w) * legible)),
                     static_cast<int>(std::ceil(static_cast<float>(design_h) * legible))};
    return least.height > fits.height || least.width > fits.width ? fits : least;
}

}  // namespace engine::sdl
