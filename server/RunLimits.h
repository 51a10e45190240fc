#pragma once
// What a real run can reach, worked out from the game's reward rules and its catalogues
// (server/README.md shows the derivation). A run beyond these bounds was not played.
#include <cstdint>
#include <string>

#include "server/Submission.h"

namespace server {

// Catalogue figures the bounds rest on; tests check them against data/ so that a new weapon or
// formation cannot silently make real runs look forged.
struct CatalogueLimits {
    int ships_per_formation = 26;  // most ships with a fixed count in one formation
    int endless_groups_per_formation = 2;  // groups that send ships for as long as the wave lasts
    double endless_separation = 1.2;  // shortest delay between two ships of such a group (s)
    int max_tier = 3;
};
extern const CatalogueLimits kCatalogueLimits;

// The most one weapon mount can add to a ship's value when the design budget is `budget`:
// the largest cost x max_upgrades among the weapons of power <= budget (weapon 1 always counts).
std::int64_t mountWorth(int budget);

constexpr int kFirstDailyLevel = 1000;  // a daily challenge starts at wave 999 + 1
constexpr double kMaxMinutes = 30 * 24 * 60;  // a run paused and continued for a month

// The highest value an enemy of design power `power` can have.
double enemyValueBound(int power);
// The highest score a run at `level` after `minutes` can show.
double scoreBound(int level, double minutes, bool daily);
// The least time a run needs to reach `level`.
double minutesBound(int level, bool daily);
// The least score a run at `level` has: every wave start pays.
double scoreFloor(int level, bool daily);

// Nothing when the run's level, score and time fit together, else the reason.
std::string reachRefusal(const Submission& run);

}  // namespace server
