#pragma once
// Golden runs: the real headless game played by the simulation's bot from a fixed clock and a
// fixed C library generator, sampled every few frames as world digests. Recorded once into
// tests/golden/, every later build must replay them digest for digest.
#include <cstdint>
#include <string>

#include "support/GoldenFile.h"

namespace support {

struct GoldenScenario {
    const char* name;  // the file is tests/golden/<name>.txt
    int64_t clock;  // wall-clock seconds at the first frame; one more every 60 frames
    long long frames;
    const char* day = nullptr;  // a daily challenge with this key from the server; else a new game

    std::string description() const;  // the file's scenario line
    std::string path() const;
};

// What a played run went through, so a scenario can say it still covers what it was chosen for.
struct GoldenFacts {
    long long first_shop = -1;  // the first sampled frame showing the shop, or -1
    long long first_revive = -1;
};

constexpr int kGoldenEvery = 30;  // frames between two digests

GoldenFile play_golden(const GoldenScenario& scenario, GoldenFacts* facts = nullptr);
// Empty when `played` matches `recorded`; else one line naming the first differing frame,
// its wave and its first differing field.
std::string compare_golden(const GoldenFile& recorded, const GoldenFile& played);

}  // namespace support
