#include "engine/sdl/WindowManager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "engine/sdl/SharedLibrary.h"

namespace engine::sdl {

namespace {

// Xlib's calls, reached through dlopen: SDL's X11 driver has loaded the library already, and
// other drivers never need it.
#define HALCYRA_X11_CALLS(X) X(InternAtom) X(GetWindowProperty) X(Free) X(SetErrorHandler) X(Sync)

struct X11Calls {
#define HALCYRA_X11_POINTER(name) decltype(&X##name) name = nullptr;
    HALCYRA_X11_CALLS(HALCYRA_X11_POINTER)
#undef HALCYRA_X11_POINTER
};

const X11Calls* x11() {
    auto fill = [](SharedLibrary& found, X11Calls& calls) {
#define HALCYRA_X11_FIND(name) found.find(calls.name, "X" #name);
        HALCYRA_X11_CALLS(HALCYRA_X11_FIND)
#undef HALCYRA_X11_FIND
    };
    return loadOnce<X11Calls>("libX11.so.6", fill, nullptr);
}

int x_errors = 0;
int countError(Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

// The 32-bit items of `window`'s `property` of `type` (at most `most`); empty when it has none.
std::vector<unsigned long> property(const X11Calls& x, Display* display, Window window, Atom name, Atom type,
                                    long most) {
    Atom got_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (x.GetWindowProperty(display, window, name, 0, most, False, type, &got_type, &format, &count, &after, &data) ==
            Success &&
        data && got_type == type && format == 32) {
        // Xlib hands 32-bit items over as longs
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) x.Free(data);
    return items;
}

}  // namespace

bool windowManagerDoesFullscreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    const X11Calls* x = x11();
    if (!x) return true;  // cannot tell: leave it to SDL
    Display* display = info.info.x11.display;
    Window root = DefaultRootWindow(display);
    Atom check = x->InternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    auto named = property(*x, display, root, check, XA_WINDOW, 1);
    if (named.size() != 1) return false;
    // a window manager that has gone leaves the name of a window that no longer exists
    x_errors = 0;
    auto previous = x->SetErrorHandler(countError);
    auto itself = property(*x, display, named[0], check, XA_WINDOW, 1);
    x->Sync(display, False);
    x->SetErrorHandler(previous);
    if (x_errors > 0 || itself != named) return false;
    Atom fullscreen = x->InternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (unsigned long atom :
         property(*x, display, root, x->InternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 4096))
        if (atom == fullscreen) return true;
    return false;
}

}  // namespace engine::sdl
