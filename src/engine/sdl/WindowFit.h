#pragma once
// Window sizes held to the screen: the design's aspect at the largest size that fits, a
// requested scale or a remembered size never larger than the usable area.

namespace engine::sdl {

struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// Room the window manager's frame and title bar take around the window.
constexpr int kDecorationWidth = 16, kDecorationHeight = 48;

// `scale` times the design size (0: the largest that fits), shrunk at the design's aspect to fit
// a usable area of `usable_w` x `usable_h` less the decorations. Never below a quarter size.
WindowSize fitWindow(float scale, int design_w, int design_h, int usable_w, int usable_h);

// A size asked for in pixels (or remembered from the last run), each side held to the usable area.
WindowSize holdToScreen(WindowSize asked, int usable_w, int usable_h);

// The smallest window: the design at `legible` times its size (where its smallest text can
// still be read), or the largest window the usable area holds when that is smaller still.
WindowSize smallestWindow(float legible, int design_w, int design_h, int usable_w, int usable_h);

}  // namespace engine::sdl
