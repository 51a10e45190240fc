#include "world/CLibraryRandom.h"

#include <cstdlib>

namespace c_library_random {

// seed48 hands back the state it replaces, so a read swaps a state in and the old one back.
State read() {
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short* previous = seed48(probe);
    State state{previous[0], previous[1], previous[2]};
    restore(state);
    return state;
}

void restore(const State& state) {
    unsigned short words[3] = {state[0], state[1], state[2]};
    seed48(words);
}

}  // namespace c_library_random
