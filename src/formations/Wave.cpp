/*
 * Builds a wave from a randomly chosen formation, sometimes merging in others, and runs it until
 * its path is finished and no ship holds it open. generate chooses and merges the formations, init
 * then designs the ships for all the groups, and tick drives the path or tells the level's scene
 * that the wave is over.
 */
#include "formations/Wave.h"

#include <algorithm>
#include <ostream>

#include "engine/Log.h"
#include "formations/Path.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"
#include "ships/Ship.h"
#include "world/DRandom.h"
#include "world/Level.h"

std::shared_ptr<Wave> Wave::generate(const std::shared_ptr<Level>& level) {
    auto wave = std::make_shared<Wave>();
    wave->power = level->wave_id;
    wave->level = level;
    // Kind 1 is the wave whose number equals level->waves; it takes formations of type 1 and is
    // never merged.
    wave->kind = wave->power == level->waves ? 1 : 0;

    auto first = wave->pick_path(level);
    if (!first) {
        // nothing to fly: the wave is over on its first tick, so play goes on (or the stage ends)
        engine::log("No formation for wave %i (kind %i)", wave->power, wave->kind);
        return wave;
    }
    wave->path = make_path(level, *first);
    // The path reaches its templates through this link; without it generate_ships and tick do
    // nothing.
    wave->path->wave = wave;

    if (wave->kind == 0) {
        auto random = DRandom::getInstance();
        // Whole-number division: 5 below power 40, 10 from 40, and 105 from 800, the first value
        // that allows the second draw.
        int chance = (wave->power / 40 + 1) * 5;
        if (random->getRand(0, 100) < chance) wave->try_merge();
        if (chance > 100 && random->getRand(0, 1000) < chance) wave->try_merge();
    }
    return wave;
}

std::shared_ptr<Path> Wave::make_path(const std::shared_ptr<Level>& level, const PathType& type) {
    auto path = std::make_shared<Path>();
    path->init(level, type.index);
    return path;
}

// Without a second eligible formation the wave keeps its first one only.
void Wave::try_merge() {
    auto other = pick_path(level);
    if (!other) return;
    path->merge(make_path(level, *other));
    engine::out() << "Merged in other path" << std::endl;
}

void Wave::init(const std::shared_ptr<Level>& level) {
    this->level = level;
    running = 1;
    if (path) path->generate_ships();
}

std::shared_ptr<PathType> Wave::pick_path(const std::shared_ptr<Level>& level) {
    // Shuffles a copy, because Path::init finds formations by their position in the level's own
    // list.
    auto candidates = level->path_types;
    std::shuffle(candidates.begin(), candidates.end(), DRandom::getInstance()->gameplay());
    // Only the first formation is excluded, since merging leaves path_type unchanged; on the first
    // pick there is no path yet.
    auto current = path ? path->path_type : nullptr;
    for (auto& candidate : candidates) {
        if (!candidate || candidate == current) continue;
        if (candidate->type == kind && candidate->power <= power) return candidate;
    }
    return nullptr;
}

// Active ships of a group with qty -1 do not hold the wave open; an active ship without a group
// does.
bool Wave::over() const {
    if (!path || !level) return true;
    for (auto& ship : level->ships)
        if (ship->active && !(ship->path_ship && ship->path_ship->qty == -1)) return false;
    return path->finished();
}

void Wave::tick(float dt) {
    if (over()) {
        if (level) level->scene.wave_finished = true;
        return;
    }
    path->tick(dt);
}
