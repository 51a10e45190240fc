// What the shop sells, priced on demand from the state of the run; nothing is stored.
#include <algorithm>
#include <vector>

#include "app/LevelNode.h"
#include "engine/Log.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "world/Level.h"

namespace {

// One saturating curve for every growing price: near `base` early, towards `ceiling` late.
// Single precision in this grouping, so prices come out the same on every machine.
int approach(float base, float ceiling, float t, float k) {
    if (!(t > 0)) return static_cast<int>(base);
    float difference = ceiling - base;
    float fraction = t / (t + k);
    float gain = difference * fraction;
    return static_cast<int>(base + gain);
}

constexpr int kSlotButtons = 8;
constexpr int kRepairPerHp = 32;
constexpr int kTopDefenceScore = 98;
constexpr int kUpgradeAllSteps = 65;

// The level bought at defence score `score`; past 25 the curve's argument doubles.
int defence_level_price(int score) {
    float x = score <= 25 ? static_cast<float>(score - 1) : static_cast<float>(2 * score);
    return approach(1, 5000000, x, 5000);
}

int upgrade_cost(const Hardpoint& hardpoint, int steps) {
    return hardpoint.weapon ? hardpoint.weapon->upgradeCost(steps) : 0;
}

// What one mount adds to a ship's value, counted as Ship::update_value counts it.
int mount_value(const Hardpoint& hardpoint) {
    auto& weapon = hardpoint.weapon;
    return weapon && weapon->type ? weapon->type->cost * (weapon->upgrade_level + 1) : 0;
}

}  // namespace

int LevelNode::new_life_cost() { return approach(20000, 6000000, static_cast<float>(level->wave_id + 20), 620); }

int LevelNode::powerup_cost() { return approach(50000, 4000000, static_cast<float>(level->wave_id + 20), 620); }

// 0 once every slot button holds a weapon: no slot can be added.
int LevelNode::slot_price() {
    if (!shop.shown_ship) return 0;
    int slots = static_cast<int>(shop.shown_ship->hardpoints.size());
    if (slots >= kSlotButtons) return 0;
    return approach(1, 5000000, static_cast<float>(slots), 900);
}

int LevelNode::repair_points() {
    auto& player = level->player;
    if (!player || player->hp >= player->max_hp) return 0;
    return std::min(player->max_hp - player->hp, std::max(level->cash, 0) / kRepairPerHp);
}

int LevelNode::repair_price() {
    auto& player = level->player;
    if (!player || player->hp >= player->max_hp) return 0;
    int points = repair_points();
    return kRepairPerHp * (points > 0 ? points : player->max_hp - player->hp);
}

int LevelNode::def_score(const std::shared_ptr<Ship>& ship) { return ship ? ship->max_hp / 30 + 1 : 0; }

int LevelNode::def_upgrade_price(int k) {
    if (!shop.shown_ship) return 0;
    int score = def_score(shop.shown_ship);
    int total = 0;
    for (int j = k; j >= 0; --j) {
        if (score + j > kTopDefenceScore) continue;
        int price = defence_level_price(score + j);
        engine::out() << "Defence cost " << price << " l " << j << std::endl;
        total += price;
    }
    return total;
}

// Plays the upgrade-all purchase through on paper: cheapest next level first, the earlier
// mount on ties, until the cash runs short. Every mount keeps its own count of levels bought,
// however many mounts the ship has, so the total is exactly what the purchase will charge.
int LevelNode::max_upgrade_price() {
    if (!shop.shown_ship) return 0;
    auto& hardpoints = shop.shown_ship->hardpoints;
    std::vector<int> steps(hardpoints.size(), 1);
    int budget = level->cash;
    int total = 0;
    for (int round = 0; round < kUpgradeAllSteps; ++round) {
        int cheapest = -1, best = 0;
        for (size_t i = 0; i < hardpoints.size(); ++i) {
            // the boost's mounts leave at the stage's end: levels bought for them would be lost
            if (level->is_special_mount(*hardpoints[i])) continue;
            int cost = upgrade_cost(*hardpoints[i], steps[i]);
            if (cost > 0 && (cheapest < 0 || cost < best)) {
                cheapest = static_cast<int>(i);
                best = cost;
            }
        }
        if (cheapest < 0 || budget < best) break;
        budget -= best;
        total += best;
        steps[static_cast<size_t>(cheapest)] += 1;
    }
    return total;
}

// The own ship is valued without the boost's two mounts, which leave at the stage's end
// whichever ship carries them.
int LevelNode::ship_price(const Ship& offer) {
    int own = 0;
    if (auto& player = level->player) {
        own = player->value;
        for (auto& hardpoint : player->hardpoints)
            if (level->is_special_mount(*hardpoint)) own -= mount_value(*hardpoint);
    }
    return 3 * offer.value - own;
}

int LevelNode::ad_reward() {
    float t = static_cast<float>(level->wave_id + 20);
    float k = t / (t + 2000.0f);
    float v = 1000.0f + (10000000.0f - 1000.0f) * k;
    return static_cast<int>(static_cast<double>(static_cast<int>(v)) * 1.5);
}
