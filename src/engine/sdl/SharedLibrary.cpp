/*
 * Opens a shared library at run time and finds its symbols by name.
 */
#include "engine/sdl/SharedLibrary.h"

#include <dlfcn.h>

namespace engine::sdl {

SharedLibrary::SharedLibrary(const char* file) : file_(file), handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_) return;
    // Reading dlerror() clears it, so it is called once.
    const char* why = dlerror();
    failure_ = why ? why : "cannot open " + file_;
}

void* SharedLibrary::address(const char* symbol) {
    // With glibc a null handle means RTLD_DEFAULT, so dlsym would search the whole program
    // instead.
    if (!handle_) return nullptr;
    void* found = dlsym(handle_, symbol);
    if (!found) fail(file_ + " lacks " + symbol);
    return found;
}

}  // namespace engine::sdl
