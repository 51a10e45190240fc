#pragma once
// A library opened at run time with dlopen and never closed, like a linked one: its calls (and
// any threads it starts) live as long as the process.
#include <mutex>
#include <string>

namespace engine::sdl {

class SharedLibrary {
public:
    explicit SharedLibrary(const char* file);

    // Fills `slot` with the call named `symbol`; a missing one is the failure, once.
    template <class Call>
    void find(Call& slot, const char* symbol) {
        slot = reinterpret_cast<Call>(address(symbol));
    }
    // Why the library or one of its calls is missing; empty when everything was found.
    const std::string& failure() const { return failure_; }
    void fail(std::string why) {
        if (failure_.empty()) failure_ = std::move(why);
    }

private:
    void* address(const char* symbol);

    std::string file_;
    void* handle_ = nullptr;
    std::string failure_;
};

// The table of calls `Calls` from `file`, opened and filled by `fill` the first time (from any
// thread; later calls wait for the first); null, with `error` saying why, when something is missing.
template <class Calls, class Fill>
const Calls* loadOnce(const char* file, Fill fill, std::string* error) {
    static std::once_flag once;
    static Calls calls;
    static std::string failure;
    std::call_once(once, [&] {
        SharedLibrary found(file);
        fill(found, calls);
        failure = found.failure();
    });
    if (failure.empty()) return &calls;
    if (error) *error = failure;
    return nullptr;
}

}  // namespace engine::sdl
