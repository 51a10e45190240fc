#pragma once
#include <source_location>

#include "world/CLibraryRandom.h"
#include "world/RandomStream.h"

// The game-wide random source. Two independent streams: the gameplay stream decides the
// course of a game (designs, waves, weapon choices) and replays exactly per seed; the
// cosmetic stream serves effects, so they never disturb a seeded replay.
class DRandom {
public:
    static DRandom* getInstance();

    // Re-seeds both streams with `s` taken as unsigned 32-bit.
    void seed(int s);
    int getIRand(int a, int b);  // cosmetic, uniform in [a, b]
    // gameplay, uniform in [a, b]
    int getRand(int a, int b, std::source_location caller = std::source_location::current());
    float getUniform(float a, float b);  // cosmetic, uniform in [a, b)
    // The gameplay stream itself, for shuffles that must follow the seed.
    RandomStream& gameplay(std::source_location caller = std::source_location::current());

    // Where the two streams and the C library's generator stand: what a replay stores.
    struct State {
        RandomStream::Position gameplay, cosmetic;
        c_library_random::State c_library{};
        bool operator==(const State&) const = default;
    };
    State state() const;
    void restore(const State& state);

    // Test builds lock the gameplay stream: a gameplay draw inside cosmetic code (see
    // CosmeticScope) then aborts with the name of the function that drew.
    void lock_gameplay_in_cosmetic_code(bool locked) { locked_ = locked; }

private:
    friend class CosmeticScope;
    DRandom() = default;
    void check_gameplay_draw(const std::source_location& caller) const;

    RandomStream cosmetic_;
    RandomStream gameplay_;
    int cosmetic_depth_ = 0;
    bool locked_ = false;
};
