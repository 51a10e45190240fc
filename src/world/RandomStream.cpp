#include "world/RandomStream.h"

void RandomStream::seed(uint32_t s) {
    engine_.seed(s);
    position_ = {s, 0};
}

int RandomStream::uniform_int(int a, int b) {
    if (b < a) return a;  // an empty range from bad data must not be undefined behaviour
    return std::uniform_int_distribution<int>(a, b)(*this);
}

float RandomStream::uniform_real(float a, float b) {
    if (!(a < b)) return a;
    return std::uniform_real_distribution<float>(a, b)(*this);
}

void RandomStream::restore(Position position) {
    engine_.seed(position.seed);
    engine_.discard(position.draws);
    position_ = position;
}
