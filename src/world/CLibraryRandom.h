#pragma once
#include <array>
#include <cstdint>

// The C library's generator (lrand48), which the powerup shuffles draw from and which the game
// never seeds. Its 48-bit state is read and put back, so a replay can restore it too.
namespace c_library_random {

using State = std::array<uint16_t, 3>;

State read();  // leaves the generator where it was
void restore(const State& state);

}  // namespace c_library_random
