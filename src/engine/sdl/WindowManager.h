#pragma once
// Whether anybody will carry out a fullscreen request. On X11 that is the window manager's
// job; on a bare X server (no window manager) SDL still reports success and the window stays
// as it was, so the platform covers the screen with a borderless window instead.
#include <SDL.h>

namespace engine::sdl {

// True on every video driver but X11; on X11, true when a running window manager says it
// supports fullscreen windows (the freedesktop.org check: the root window names a live
// window that names itself, and the supported states list fullscreen).
bool windowManagerDoesFullscreen(SDL_Window* window);

}  // namespace engine::sdl
