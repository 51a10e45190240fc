/*
 * Flies a formation: each tick advances one timer per group, releases copies of the wave's
 * template ships that are due, then steers and fires the active ships of the level. path_ships,
 * spawn_timers, spawned_counts and the wave's templates and textures are all indexed by group, so
 * they must stay in step. Call init first, then any merge, then generate_ships, and only then
 * tick. A ship carries its own group and waypoint index, which fly and arrive use to decide where
 * it goes next.
 */
#include "formations/Path.h"

#include <cmath>

#include "formations/PathPoint.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"
#include "formations/Wave.h"
#include "ships/Ship.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

constexpr int max_active_enemies = 30;

Vec2f position_in_group(const PathPoint& point, int id) { return point.point + point.offset * static_cast<float>(id); }

// Counts the active ships in the level, not just those this path released.
int count_active(const std::list<std::shared_ptr<Ship>>& ships) {
    int count = 0;
    for (auto& ship : ships)
        if (ship->active) ++count;
    return count;
}

}  // namespace

// An index outside the catalogue leaves no groups, so finished() is true at once. The groups are
// shared with the catalogue's PathType, not copied.
void Path::init(const std::shared_ptr<Level>& level, int type_index) {
    this->level = level;
    this->type_index = type_index;
    path_type = nullptr;
    if (level && type_index >= 0 && type_index < static_cast<int>(level->path_types.size()))
        path_type = level->path_types[type_index];
    path_ships = path_type ? path_type->ships : std::vector<std::shared_ptr<PathShip>>{};
    spawn_timers.assign(path_ships.size(), 0.0f);
    spawned_counts.assign(path_ships.size(), 0);
}

void Path::merge(const std::shared_ptr<Path>& other) {
    int n = static_cast<int>(path_ships.size());
    // One draw serves all the merged groups, so they keep their timing relative to each other.
    float extra = static_cast<float>(DRandom::getInstance()->getRand(1, 30) / 10) + 1.2f;
    for (auto& group : other->path_ships) {
        // Cloned because the index and delay change below, and the original group belongs to the
        // catalogue. With three groups already here, the other formation's group 0 becomes index
        // 3, its place in path_ships.
        auto copy = group->clone();
        copy->index += n;
        copy->creation_delay += extra;
        path_ships.push_back(copy);
    }
    spawn_timers.resize(path_ships.size(), 0.0f);
    spawned_counts.resize(path_ships.size(), 0);
}

// Appends one template and one texture per group in path_ships order, so templates[i] belongs to
// group i. A second call would append a second set.
void Path::generate_ships() {
    auto holder = wave.lock();
    if (!holder) return;
    for (auto& group : path_ships) {
        auto ship = Ship::generate(holder->power + 1, level, group->tier, group->type);
        holder->templates.push_back(ship);
        holder->textures.push_back(ship->texture);
    }
}

// Groups with a qty of zero or less have no quota to fill and are passed over.
bool Path::finished() const {
    for (size_t i = 0; i < path_ships.size(); ++i) {
        const PathShip& group = *path_ships[i];
        // a group without waypoints cannot send anything, so it never holds the wave open
        if (group.qty > 0 && !group.path.empty() && spawned_counts[i] < group.qty) return false;
    }
    return true;
}

float Path::fire_interval(int wave_id) {
    // The division is in whole numbers, so the interval drops in steps: 0.8 for waves 0 to 49, 0.6
    // from 50, 0.4 from 100, and 0.2 from 150 on.
    float f = 1.0f - static_cast<float>(wave_id / 50 + 1) * 0.2f;
    return f <= 0.2f ? 0.2f : f;
}

void Path::tick(float dt) {
    auto holder = wave.lock();
    if (!holder || !level) return;
    for (float& timer : spawn_timers) timer += dt;

    // Passes repeat until one releases nothing, so a group with no separation delay sends several
    // ships in one tick. Adding each pass to the count makes the loop end at the cap, even for a
    // group without a quota.
    int active = count_active(level->ships);
    while (int released = release_pass(*holder, active)) active += released;

    for (auto& ship : level->ships)
        if (ship->active) fly(*ship);
}

// One pass over the groups; returns how many ships it released.
int Path::release_pass(Wave& holder, int active) {
    int released = 0;
    for (size_t i = 0; i < path_ships.size(); ++i) {
        const PathShip& group = *path_ships[i];
        if (group.qty > 0 && spawned_counts[i] >= group.qty) continue;
        // The timer keeps running while the cap holds a group back, so an overdue ship leaves as
        // soon as there is room.
        if (active + released >= max_active_enemies) continue;
        // The first ship waits for the group's creation delay, later ones for the separation delay
        // counted from the previous release.
        float due = spawned_counts[i] == 0 ? group.creation_delay : group.separation_delay;
        if (spawn_timers[i] < due) continue;
        if (group.path.empty() || i >= holder.templates.size()) continue;
        release(holder, static_cast<int>(i));
        ++released;
    }
    return released;
}

void Path::release(Wave& holder, int group) {
    const auto& schedule = path_ships[group];
    auto ship = holder.templates[group]->clone(group);
    ship->clone_of = group;
    ship->path_id = group;
    ship->initSprite(holder.textures[group]);
    ship->path_ship = schedule;
    ship->shots_fired = 0;
    ship->point_index = 0;
    // The count before this release numbers the ship from 0. With a waypoint at (100, 50) and an
    // offset of (20, 0), ship 2 flies to (140, 50).
    ship->id = spawned_counts[group];
    if (auto second = schedule->point(1)) ship->path_target = position_in_group(*second, ship->id);
    // release_pass has already skipped groups without waypoints, so point(0) is not null here.
    Vec2f start = position_in_group(*schedule->point(0), ship->id);
    ship->x = start.x;
    ship->y = start.y;
    level->ships.push_back(ship);
    level->spawned += 1;
    ship->init(level, true);
    ship->load(true);
    spawn_timers[group] = 0;
    spawned_counts[group] += 1;
}

void Path::fly(Ship& ship) {
    if (!ship.path_ship) return;
    auto current = ship.path_ship->point(ship.point_index);
    // The waypoint's fire value is -1 for shots without limit, otherwise the number allowed until
    // the next arrival. The timer restarts even when the allowance is used up.
    if (current && ship.fire_timer > fire_interval(level->wave_id)) {
        if (current->fire == -1) {
            ship.fire();
        } else if (ship.shots_fired < current->fire) {
            ship.fire();
            ship.shots_fired += 1;
        }
        ship.fire_timer = 0;
    }

    if (ship.waiting == 1) {
        if (ship.wait_timer > ship.wait_time) ship.waiting = 0;
        return;
    }
    if (ship.path_target.x == 0 && ship.path_target.y == 0) {
        // (0, 0) is "no target": a single waypoint, or one that works out to the corner.
        // Parked there it would hold the wave open for ever, so it leaves as at its path's end.
        ship.die(false);
        return;
    }
    float dx = ship.path_target.x - ship.x, dy = ship.path_target.y - ship.y;
    // Truncated to whole pixels, so with a size_x of 20 a ship 20.9 away counts as arrived.
    int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    if (distance > ship.size_x)
        steer(ship);
    else
        arrive(ship);
}

// Full thrust towards the target on each axis, with a dead zone of half the ship's size.
void Path::steer(Ship& ship) {
    float dx = ship.path_target.x - ship.x, dy = ship.path_target.y - ship.y;
    // The dead zone is smaller than the arrival distance for a square ship: at size 20, being
    // within 10 on both axes means a distance of at most about 14, so it cannot stall short of
    // arriving.
    float half_x = static_cast<float>(ship.size_x / 2), half_y = static_cast<float>(ship.size_y / 2);
    if (dx > half_x)
        ship.move(1, 0, 0.15f);
    else if (dx < -half_x)
        ship.move(-1, 0, 0.15f);
    if (dy > half_y)
        ship.move(0, 1, 0.15f);
    else if (dy < -half_y)
        ship.move(0, -1, 0.15f);
}

void Path::arrive(Ship& ship) {
    // The index now names the waypoint just reached, and the new target is the one after it. With
    // three waypoints and no repeat, reaching index 2 finds no point 3 and the ship leaves.
    ship.point_index += 1;
    auto reached = ship.path_ship->point(ship.point_index);
    auto following = ship.path_ship->next(ship.point_index);
    if (!following)
        ship.die(false);  // flown its whole path: it leaves without reward
    else
        ship.path_target = position_in_group(*following, ship.id);
    if (reached) {
        ship.wait_time = reached->delay;
        ship.wait_timer = 0;
        ship.waiting = 1;
        // Gives the waypoint just reached its full allowance of shots.
        ship.shots_fired = 0;
    }
}
