#pragma once
// The run's bookkeeping beside the world's counters: seeds, the daily challenge, timers, what
// the next wave measures its bonuses against, and the run's share of music, videos and ads.
#include <string>

struct RunState {
    int seed = 0;
    bool daily_mode = false;
    std::string day;  // the daily key from the score server
    bool daily_available = false;
    float time_played = 0;  // minutes
    int wave_start_score = 0, wave_start_cash = 0, wave_start_hp = 0, stage_start_hp = 0;
    float wave_time = 0;
    int waves_started = 0;
    bool can_continue = false;
    bool needs_load = true;
    int watches = 0;  // rewarded videos today
    int music_started = 0;
    bool ad_shown = false;
};
