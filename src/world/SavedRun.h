#pragma once
// The scene's part of a run in progress, kept in the save document beside the world's counters.
#include <memory>
#include <string>
#include <vector>

class Ship;

struct SavedRun {
    int seed = 0;
    bool daily_mode = false;
    std::string day;
    float time_played = 0;
    // a resumed run starts its unfinished wave again, with the score and cash it began with
    int wave_start_score = 0;
    int wave_start_cash = 0;
    // a run saved in the shop keeps the ships it offered: continuing must not roll new ones
    std::vector<std::shared_ptr<Ship>> offers;
};
