#pragma once
#include <cstdint>
#include <random>

// One Mersenne-Twister stream of the game's random source. It counts the words drawn since its
// last seed, so its position is two numbers that a replay can store and restore.
class RandomStream {
public:
    using result_type = std::mt19937::result_type;
    static constexpr result_type min() { return std::mt19937::min(); }
    static constexpr result_type max() { return std::mt19937::max(); }

    struct Position {
        uint32_t seed = std::mt19937::default_seed;
        uint64_t draws = 0;  // words drawn since the seed
        bool operator==(const Position&) const = default;
    };

    void seed(uint32_t s);
    // A uniform random bit generator, for the standard distributions and shuffles.
    result_type operator()() {
        ++position_.draws;
        return engine_();
    }
    int uniform_int(int a, int b);  // in [a, b]; an empty range gives a
    float uniform_real(float a, float b);  // in [a, b); an empty range gives a

    Position position() const { return position_; }
    void restore(Position position);

private:
    std::mt19937 engine_;
    Position position_;
};
