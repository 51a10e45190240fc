#include "server/RunLimits.h"

#include <algorithm>
#include <cmath>

namespace server {

const CatalogueLimits kCatalogueLimits;

namespace {

// (power, cost x max_upgrades) of the catalogue's weapons, by power.
struct WeaponWorth {
    int power;
    std::int64_t worth;
};
const WeaponWorth kWeaponWorth[] = {
    {0, 60},      {1, 200},     {3, 320},     {5, 480},     {8, 760},     {10, 840},   {14, 1400},
    {18, 1920},   {22, 2480},   {26, 3120},   {29, 3680},   {32, 4240},   {38, 4760},  {41, 6080},
    {45, 7040},   {50, 8400},   {58, 13000},  {66, 13200},  {75, 16000},  {85, 20000}, {95, 24400},
    {105, 28800}, {118, 35600}, {132, 43600}, {145, 51600}, {160, 77000},
};

constexpr int kMountCap = 32;  // tier 3 hulls carry at most 32 mounts
constexpr int kMergedFormations = 3;  // a wave merges at most two more formations into the first
constexpr double kExtraLifeScore = 50000;  // the richest powerup; one drop per kill at most
constexpr double kFrameMinutes = 1.0 / 3600;  // a wave lasts at least one frame

// The wave-end bonus factor B at wave `w`.
double bonusFactor(int w) { return (w / 100) * 0.25 + 1.0; }

// The score of every wave end up to `level`: 30 per wave number, plus three bonuses (normal
// runs) or the daily challenge's (w / 10) x 100. Counting all three bonuses at every wave
// number over-counts, since each bonus also skips a number.
double waveScore(int level, bool daily) {
    double total = 0;
    for (int w = daily ? kFirstDailyLevel : 1; w <= level; ++w)
        total += 30.0 * w + (daily ? (w / 10) * 100.0 : 3 * ((w / 10 + 1) * 30.0) * bonusFactor(w));
    return total;
}

int wavesPlayed(int level, bool daily) { return daily ? level - kFirstDailyLevel + 1 : level; }

// The fewest wave ends that reach `level`: each adds one to the wave number and, in a normal
// run, three bonuses add trunc(wave number + B) each.
int fewestWaves(int level, bool daily) {
    if (daily) return wavesPlayed(level, daily);
    int waves = 0;
    for (double w = 0; w < level; ++waves) {
        w += 1;
        double b = bonusFactor(static_cast<int>(std::min(w, 2e9)));
        for (int bonus = 0; bonus < 3; ++bonus) w = std::trunc(w + b);
    }
    return waves;
}

}  // namespace

std::int64_t mountWorth(int budget) {
    std::int64_t best = kWeaponWorth[1].worth;  // the mount every hull falls back to is weapon 1
    for (const WeaponWorth& w : kWeaponWorth)
        if (w.power <= budget) best = std::max(best, w.worth);
    return best;
}

double enemyValueBound(int power) {
    // Tier 3 is the richest hull: (power/10 + 1) x (3 + 2) x 10, hit points (x4, x1.2 for a
    // rammer) above 50, and 32 mounts at the most valuable weapon the budget power + 5 allows.
    double hp = std::floor(std::floor(std::min(4.0 * (power + 1) + 1, 3000.0) * 4) * 1.2);
    return (power / 10 + 1) * 50.0 + std::max(0.0, hp - 50) + kMountCap * static_cast<double>(mountWorth(power + 5));
}

double scoreBound(int level, double minutes, bool daily) {
    const CatalogueLimits& c = kCatalogueLimits;
    double endless_per_minute = 60.0 * kMergedFormations * c.endless_groups_per_formation / c.endless_separation;
    double kills = kMergedFormations * c.ships_per_formation * static_cast<double>(wavesPlayed(level, daily)) +
                   endless_per_minute * minutes;
    // A bullet kill pays value x 2 x 1.3 (more than ramming); the wave's power is its number,
    // its ships are designed at power + 1.
    double per_kill = std::floor(enemyValueBound(level + 1) * 2 * 1.3) + kExtraLifeScore;
    return waveScore(level, daily) + kills * per_kill;
}

double minutesBound(int level, bool daily) {
    // 1 % for the game's single-precision sums of frame times and wave numbers.
    return std::max(0, fewestWaves(level, daily) - 1) * kFrameMinutes * 0.99;
}

double scoreFloor(int level, bool daily) {
    // The wave that started last paid 30 x its number (plus (w / 10) x 100 in a daily run), and
    // its bonuses moved the number on by at most 3 x trunc(B) after that.
    if (daily) return 30.0 * level + (level / 10) * 100.0;
    int last_start = std::max(1, level - 3 * static_cast<int>(bonusFactor(level)));
    return 30.0 * last_start;
}

std::string reachRefusal(const Submission& run) {
    bool daily = !run.daily.empty();
    if (run.level < (daily ? kFirstDailyLevel : 1)) return "level out of reach";
    if (run.score < scoreFloor(run.level, daily)) return "score below what the level pays";
    if (run.time_played > kMaxMinutes) return "time_played out of reach";
    if (run.time_played < minutesBound(run.level, daily)) return "level out of reach in time_played";
    if (run.score > scoreBound(run.level, run.time_played, daily)) return "score out of reach";
    return "";
}

}  // namespace server
