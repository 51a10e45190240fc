#pragma once
#include <random>

// The game-wide random source. Two independent engines: the gameplay stream decides the
// course of a game (designs, waves, weapon choices) and replays exactly per seed; the
// cosmetic stream serves effects, so they never disturb a seeded replay.
class DRandom {
public:
    static DRandom* getInstance();

    // Re-seeds both engines with `s` taken as unsigned 32-bit.
    void seed(int s);
    int getIRand(int a, int b);  // cosmetic, uniform in [a, b]
    int getRand(int a, int b);  // gameplay, uniform in [a, b]
    float getUniform(float a, float b);  // cosmetic, uniform in [a, b)
    // The gameplay engine itself, for shuffles that must follow the seed.
    std::mt19937& gameplay() { return gameplay_; }

private:
    DRandom() = default;
    std::mt19937 cosmetic_;
    std::mt19937 gameplay_;
};
