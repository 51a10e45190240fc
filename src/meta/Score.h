#pragma once
#include <string>

// One row of a score table, local or online.
struct Score {
    std::string name;
    int score = 0;
    int level = 0;  // the wave_id reached
};

// Highest score first; equal scores have no defined order.
inline bool compareByScore(const Score& a, const Score& b) { return a.score > b.score; }
