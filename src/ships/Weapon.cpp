/*
 * Picks a weapon type from the level's catalogue, aims its mount and turns an elapsed cooldown
 * into bullets. The level is reached through weak links from weapon to hardpoint to ship, so
 * methods lock them on each use and give up when one is gone; load() needs them set beforehand.
 * tick() advances the timers, and fire() checks one against the current upgrade's cooldown, adds
 * bullets to the level and rewinds it. upgrade() goes back through load(), which holds the level
 * to entries that exist.
 */
#include "ships/Weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "ships/Bullet.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

// The last level the weapon can really use: the catalogue's max_upgrades, unless the data
// lists fewer upgrade entries than it promises.
int top_level(const WeaponType& type) {
    // A type that promises 5 upgrades but lists 3 gives 2; one with no entries gives -1.
    return std::min(type.max_upgrades, static_cast<int>(type.upgrades.size())) - 1;
}

// Enemy weapons fall silent while the screen holds this many bullets.
constexpr size_t crowded_screen = 121;

}  // namespace

std::shared_ptr<Level> Weapon::getLevel() const {
    auto mount = hardpoint.lock();
    if (!mount) return nullptr;
    auto ship = mount->ship.lock();
    if (!ship) return nullptr;
    return ship->level;
}

std::shared_ptr<WeaponUpgrade> Weapon::getUpgrade() const {
    if (!type || upgrade_level < 0 || upgrade_level >= static_cast<int>(type->upgrades.size())) return nullptr;
    return type->upgrades[static_cast<size_t>(upgrade_level)];
}

// Price of the level n steps above the current one, not of all steps up to it. A level that does
// not exist costs 0.
int Weapon::upgradeCost(int n) const {
    if (!type) return 0;
    int index = upgrade_level + n;
    if (index > type->max_upgrades - 1 || index < 0 || index >= static_cast<int>(type->upgrades.size())) return 0;
    return type->upgrades[static_cast<size_t>(index)]->cost;
}

int Weapon::upgradeMaxCost() const {
    int sum = 0;
    // The loop has no bound of its own: it ends because upgradeCost() returns 0 past the last
    // level. From level 0 with costs 0, 100, 150 the sum is 250.
    for (int n = 1;; ++n) {
        int cost = upgradeCost(n);
        if (cost == 0) break;  // a free upgrade ends the sum
        sum += cost;
    }
    return sum;
}

void Weapon::upgrade() {
    if (!type || upgrade_level >= top_level(*type)) return;
    upgrade_level += 1;
    load(type_id, upgrade_level);
}

void Weapon::load(int id, int level) {
    auto world = getLevel();
    if (!world) return;
    const auto& catalogue = world->weapon_types;
    if (catalogue.empty()) {
        engine::log("weapons: the catalogue is empty, weapon %d stays unloaded", id);
        return;
    }
    if (id < 0 || id >= static_cast<int>(catalogue.size()) || !catalogue[static_cast<size_t>(id)]) {
        engine::log("weapons: weapon %d is not in the catalogue of %zu, mounting weapon 0", id, catalogue.size());
        id = 0;
    }
    type = catalogue[static_cast<size_t>(id)];
    type_id = id;
    upgrade_level = level;
    // Too high a level is first lowered silently to the catalogue's promise. With max_upgrades 5,
    // 3 entries and level 9, it drops to 4, then to 2 below with a log line.
    if (upgrade_level >= type->max_upgrades) upgrade_level = type->max_upgrades - 1;
    int top = top_level(*type);
    if (upgrade_level > top || upgrade_level < 0) {
        // The inner max keeps the clamp's bounds in order when top is -1.
        int usable = std::clamp(upgrade_level, 0, std::max(0, top));
        engine::log("weapons: weapon %d has no upgrade %d, using level %d", id, upgrade_level, usable);
        upgrade_level = usable;
    }
}

void Weapon::tick(float dt) {
    cooldown_timer += dt;
    aim_timer += dt;
    if (!type || !type->aim || aim_timer <= 0.25f) return;
    aim_timer = 0;
    aim();
}

void Weapon::aim() {
    auto mount = hardpoint.lock();
    if (!mount) return;
    auto ship = mount->ship.lock();
    if (!ship || !ship->level) return;
    auto current = target.lock();
    // A target is kept until it is gone or inactive, so aim does not jump to a nearer ship.
    if (!current || !current->active || current == ship) {
        target = ship->level->getClosest(ship);
        current = target.lock();
    }
    if (!current || current == ship) return;
    Vec2f v = Vec2f(ship->x - current->x, ship->y - current->y).normalized();
    // The vector runs from target to ship, so a target at the same x and a greater y gives -90 +
    // 90 = 0 degrees.
    int a = static_cast<int>(std::atan2(v.y, v.x) / 0.0174532925 + 90) % 360;
    // generate() turns enemies by 180 degrees, and the mount's angle is offset to match.
    if (ship->faction != 0) a += 180;
    mount->angle = a;
}

void Weapon::fire() {
    auto up = getUpgrade();
    if (!up || cooldown_timer < up->cooldown) return;
    auto mount = hardpoint.lock();
    if (!mount) return;
    auto ship = mount->ship.lock();
    if (!ship) return;
    int side = mount->x < 0 ? -1 : (mount->x > 0 ? 1 : 0);
    for (auto& bullet_type : up->bullets) {
        auto world = getLevel();
        if (!world) continue;
        // Checked per bullet, so a volley can be cut short: with 120 bullets present, an enemy's
        // volley of 3 adds one. The cooldown restarts all the same.
        if (ship != world->player && world->bullets.size() >= crowded_screen) continue;
        auto bullet = std::make_shared<Bullet>();
        bullet->type = bullet_type;
        bullet->init(mount);
        bullet->side = side;
        world->bullets.push_back(bullet);
    }
    if (auto world = getLevel(); world && ship == world->player) world->play_sound(kShotSound, 1.0f);
    restart_cooldown(up->cooldown, ship->tier, ship->stagger);
}

void Weapon::restart_cooldown(float c, int tier, int stagger) {
    // bigger enemies wait longer between shots: (1 + tier/2) cooldowns
    double base = -(tier * 0.5 * c);
    if (stagger == 0) {
        cooldown_timer = static_cast<float>(base);
        return;
    }
    // Spreads the shots around the plain wait. With c = 1 and tier 2 the timer starts between -1.5
    // and -0.5, so the wait is 1.5 to 2.5 instead of 2.
    cooldown_timer = static_cast<float>(base - c * 0.5);
    cooldown_timer += DRandom::getInstance()->getRand(0, 10) * (c / 10);
}
