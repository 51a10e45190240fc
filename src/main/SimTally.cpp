/*
 * Compares each frame's ship list with what was kept from the last one, to count destroyed enemies
 * and frames spent aiming at old wrecks. Deaths are settled first; then the wreck frames are
 * renewed, because the aim check reads them.
 */
#include "main/SimTally.h"

#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "world/Level.h"

namespace {
constexpr long long kLongDead = 20;  // frames: more than one re-aim after the death
}  // namespace

void SimTally::follow(const Level& level, long long frame) {
    count_deaths(level);
    note_wrecks(level, frame);
    check_aim(level, frame);
}

void SimTally::count_deaths(const Level& level) {
    // These ships were active at the last call, so a death counts once; one that went inactive
    // with hit points left is not counted.
    for (auto& ship : watched_)
        if (!ship->active && ship->hp < 1) enemy_deaths += 1;
    watched_.clear();
    for (auto& ship : level.ships)
        if (ship && ship->active && ship->faction != 0) watched_.push_back(ship);
}

void SimTally::note_wrecks(const Level& level, long long frame) {
    std::map<const Ship*, long long> wrecks;
    for (auto& ship : level.ships) {
        if (!ship || ship->active) continue;
        auto known = died_at_.find(ship.get());
        wrecks[ship.get()] = known == died_at_.end() ? frame : known->second;
    }
    // Replacing the map forgets ships that left the list, so a new ship at a reused address starts
    // afresh.
    died_at_ = std::move(wrecks);
}

void SimTally::check_aim(const Level& level, long long frame) {
    auto& player = level.player;
    if (!player || !player->active) return;
    bool enemy = false;
    for (auto& ship : level.ships) enemy = enemy || (ship && ship->active);
    if (!enemy) return;
    bool aiming = false, at_wreck = false;
    for (auto& mount : player->hardpoints) {
        auto& weapon = mount->weapon;
        if (!weapon || !weapon->type || !weapon->type->aim) continue;
        aiming = true;
        auto target = weapon->target.lock();
        auto wreck = target ? died_at_.find(target.get()) : died_at_.end();
        // A wreck first seen at frame 100 counts from frame 121.
        at_wreck = at_wreck || (wreck != died_at_.end() && frame - wreck->second > kLongDead);
    }
    if (!aiming) return;
    frames_with_enemies += 1;
    if (at_wreck) frames_aiming_at_wrecks += 1;
}
