#pragma once
#include <string>
#include <utility>

// One row of a score table, local or online.
struct Score {
    Score() = default;
    Score(std::string name, int score, int level, std::string replay = "")
        : name(std::move(name)), score(score), level(level), replay(std::move(replay)) {}

    std::string name;
    int score = 0;
    int level = 0;  // the wave_id reached
    std::string replay;  // local rows: the kept replay's file name, "" when none
};

// Highest score first; equal scores have no defined order.
inline bool compareByScore(const Score& a, const Score& b) { return a.score > b.score; }
