#include "world/Level.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "formations/Wave.h"
#include "fx/Particle.h"
#include "fx/Powerup.h"
#include "fx/Starmap.h"
#include "ships/Bullet.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"

namespace {

// The entities lie scattered on the heap, so the memory of the next two (and the next one's
// sprite) is asked for while this one is worked on: at high counts that hides much of the
// wait. The hints change nothing but timing.
template <class T>
void prefetch_after(typename std::list<std::shared_ptr<T>>::iterator it, const std::list<std::shared_ptr<T>>& list) {
    auto next = std::next(it);
    if (next == list.end() || !*next) return;
    __builtin_prefetch(next->get());
    if (auto after = std::next(next); after != list.end() && *after) __builtin_prefetch(after->get());
    if ((*next)->sprite) __builtin_prefetch((*next)->sprite.get());
}

// Steps each entity of a list in order (one that the step adds is stepped too).
template <class T, class Step>
void walk(std::list<std::shared_ptr<T>>& list, Step step) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        prefetch_after(it, list);
        step(*it);
    }
}

}  // namespace

Level::Level() = default;
Level::~Level() = default;

void Level::init() {
    engine::log("Level::init()");
    if (wave_id != 0) return;
    engine::log("Loading json");
    if (!catalogues_taken_) {
        load_weapons();
        load_paths();
        load_names();
    }
    engine::log("Done loading json");
    engine::log("Creating player");
    engine::log("Done creating player");
    starmap = std::make_shared<Starmap>();
}

Catalogues Level::catalogues() const {
    return {weapon_types, path_types, path_type_count, weapon_type_count, ship_names};
}

void Level::take_catalogues(const Catalogues& parsed) {
    weapon_types = parsed.weapon_types;
    path_types = parsed.path_types;
    path_type_count = parsed.path_type_count;
    weapon_type_count = parsed.weapon_type_count;
    ship_names = parsed.ship_names;
    catalogues_taken_ = true;
}

void Level::ship_init(const std::shared_ptr<Level>& self) {
    engine::log("Ship init player");
    if (self->player) {
        self->player->init(self, true);
        self->player->load(true);
    }
    engine::log("Player initialized");
}

void Level::restart() {
    engine::out() << "Restart level" << std::endl;
    cleanup(true);
    waves = 4;
    wave_id = 0;
    score = 0;
    cash = 0;
    lives_used = 0;  // a new run is offered spare lives again
    kills_in_run = 0;
    // a boost still fitted belonged to the last run's ship: the stage end must not take it off the new one
    special_powerup = 0;
    special_mounts.clear();
}

void Level::cleanup(bool all) {
    ships.clear();
    if (!all) return;
    bullets.clear();
    particles.clear();
    powerups.clear();
}

void Level::release() {
    cleanup(true);
    wave.reset();
    player.reset();
    starmap.reset();
}

void Level::tick(float dt, bool frozen) {
    step(dt, frozen);
    settle(dt, frozen);
}

void Level::step(float dt, bool frozen) {
    if (!frozen) {
        if (player) player->tick(dt);
        tick_enemies(dt);
        tick_bullets(dt);
    }
    // empty entries are tolerated here and dropped by the sweep
    walk(particles, [&](auto& particle) {
        if (particle) particle->tick(dt);
    });
    for (auto& powerup : powerups)
        if (powerup) powerup->tick(dt);
    if (wave_running && wave && wave->running) wave->tick(dt);
}

void Level::settle(float dt, bool frozen) {
    if (wave_running && starmap) starmap->tick(dt);
    if (!frozen) {
        clamp_player();
        sweep();
    }
}

void Level::tick_bullets(float dt) {
    // ships stand still while bullets move (one that dies leaves the field), so one grid serves them all
    grid_.build(ships);
    grid_held_ = true;
    walk(bullets, [&](auto& bullet) {
        if (!bullet) return;
        bullet->tick(dt);
        check_collision(bullet);
    });
    grid_held_ = false;
    positions_held_ = false;
}

const ShipGrid& Level::ship_grid() {
    if (!grid_held_ || !grid_.current(ships)) grid_.build(ships);
    return grid_;
}

void Level::tick_enemies(float dt) {
    for (auto& ship : ships) {
        if (!ship) continue;
        if (ship->active) ship->tick(dt);
        if (!ship->active || !player) continue;
        check_collision(player, ship);
        if (!ship->active) {
            // rammed to death this frame: the world pays, Ship::die does not
            cash += ship->value / 10 + 1;
            score = static_cast<int>(score + (ship->value / 5) * 1.3 + 2.0);
        }
    }
}

void Level::clamp_player() {
    if (!player) return;
    if (scene.hold_player_in_field) {
        int half_w = player->size_x / 2, half_h = player->size_y / 2;
        player->x = std::clamp(player->x, static_cast<float>(half_w), static_cast<float>(480 - half_w));
        player->y = std::clamp(player->y, static_cast<float>(half_h), static_cast<float>(800 - half_h));
    }
    if (player->sprite) player->sprite->setPosition(player->x, player->y);
}

void Level::sweep() {
    particles.remove_if([](const std::shared_ptr<Particle>& p) { return !p || !p->active; });
    bullets.remove_if([](const std::shared_ptr<Bullet>& b) { return !b || !b->alive; });
    powerups.remove_if([](const std::shared_ptr<Powerup>& p) { return !p || !p->active; });
}

std::shared_ptr<Ship> Level::getClosest(Vec2f point, int faction) {
    if (faction != 0) return player;
    // ships stand still while bullets move, so the frame's homing bullets share one snapshot
    if (!positions_held_ || !positions_.current(ships)) positions_.build(ships);
    positions_held_ = grid_held_;
    return positions_.closest(point, player);
}

std::shared_ptr<Ship> Level::getClosest(const std::shared_ptr<Ship>& from) {
    if (!from || from->faction != 0) return player;
    std::shared_ptr<Ship> best = from;
    int best_score = 999999999;
    Vec2f to(from->x, from->y);
    for (auto& ship : ships) {
        if (!ship || !ship->active) continue;  // a wreck keeps its place but is no target
        Vec2f at(ship->x, ship->y);
        Vec2f d = to - at;
        int score = static_cast<int>(d.x * d.x + d.y * d.y);
        if (ShipPositions::ahead(d)) score -= 128;
        if (score < best_score) {
            best_score = score;
            best = ship;
        }
    }
    return best;
}

void Level::add_special_powerup() {
    if (special_powerup != 0 || !player) return;
    special_powerup = 1;
    player->max_weapons += 2;
    special_mounts.clear();
    for (int i = 0; i < 2; ++i) {
        Ship::add_hardpoint(player, 16, 8, 0, 0, false, true);
        special_mounts.push_back(player->hardpoints.back());
    }
}

void Level::remove_special_powerup() {
    if (special_powerup != 1 || !player) return;
    special_powerup = 0;
    player->max_weapons -= 2;
    auto& mounts = player->hardpoints;
    mounts.erase(
        std::remove_if(mounts.begin(), mounts.end(),
                       [this](const std::shared_ptr<Hardpoint>& mount) { return mount && is_special_mount(*mount); }),
        mounts.end());
    special_mounts.clear();
}

bool Level::is_special_mount(const Hardpoint& hardpoint) const {
    return std::any_of(special_mounts.begin(), special_mounts.end(),
                       [&](const std::weak_ptr<Hardpoint>& mount) { return mount.lock().get() == &hardpoint; });
}

void Level::add_shake(float seconds) {
    if (scene.shake) scene.shake(seconds);
}

void Level::play_sound(const std::string& file, float volume) {
    if (scene.play_sound) scene.play_sound(file, volume);
}
