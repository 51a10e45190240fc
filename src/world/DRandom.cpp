#include "world/DRandom.h"

#include <cstdint>

DRandom* DRandom::getInstance() {
    static DRandom* instance = new DRandom();  // never destroyed: draws may happen during exit
    return instance;
}

void DRandom::seed(int s) {
    cosmetic_.seed(static_cast<uint32_t>(s));
    gameplay_.seed(static_cast<uint32_t>(s));
}

int DRandom::getIRand(int a, int b) {
    if (b < a) return a;  // an empty range from bad data must not be undefined behaviour
    return std::uniform_int_distribution<int>(a, b)(cosmetic_);
}

int DRandom::getRand(int a, int b) {
    if (b < a) return a;
    return std::uniform_int_distribution<int>(a, b)(gameplay_);
}

float DRandom::getUniform(float a, float b) {
    if (!(a < b)) return a;
    return std::uniform_real_distribution<float>(a, b)(cosmetic_);
}
