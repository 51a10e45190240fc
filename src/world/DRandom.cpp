/*
 * Serves random numbers from two separate streams, so cosmetic draws never shift the gameplay
 * sequence. Gameplay access first passes check_gameplay_draw, while cosmetic draws go straight
 * through. The saved state also includes the C library's generator.
 */
#include "world/DRandom.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

DRandom* DRandom::getInstance() {
    static DRandom* instance = new DRandom();  // never destroyed: draws may happen during exit
    return instance;
}

// Both streams start from the same seed; the C library's generator is left untouched.
void DRandom::seed(int s) {
    cosmetic_.seed(static_cast<uint32_t>(s));
    gameplay_.seed(static_cast<uint32_t>(s));
}

int DRandom::getIRand(int a, int b) { return cosmetic_.uniform_int(a, b); }

int DRandom::getRand(int a, int b, std::source_location caller) {
    check_gameplay_draw(caller);
    return gameplay_.uniform_int(a, b);
}

float DRandom::getUniform(float a, float b) { return cosmetic_.uniform_real(a, b); }

// The check happens when the stream is handed out, not at each draw made through the reference.
RandomStream& DRandom::gameplay(std::source_location caller) {
    check_gameplay_draw(caller);
    return gameplay_;
}

DRandom::State DRandom::state() const { return {gameplay_.position(), cosmetic_.position(), c_library_random::read()}; }

void DRandom::restore(const State& state) {
    gameplay_.restore(state.gameplay);
    cosmetic_.restore(state.cosmetic);
    c_library_random::restore(state.c_library);
}

void DRandom::check_gameplay_draw(const std::source_location& caller) const {
    // The depth is a count, so nested cosmetic scopes stay guarded until the outermost one ends.
    if (!locked_ || cosmetic_depth_ == 0) return;
    std::fprintf(stderr, "gameplay random draw inside cosmetic code, by %s (%s:%u)\n", caller.function_name(),
                 caller.file_name(), static_cast<unsigned>(caller.line()));
    std::abort();
}
