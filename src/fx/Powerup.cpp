/*
 * Carries a pickup from the draw of its kind to its effect. pick fills a weighted bag from the
 * player's hull and lives and draws one kind; generate places the sprite and lists the pickup with
 * the level. From then on tick tests contact with the player, lets the pickup fall and ages it,
 * and do_powerup pays score and cash before applying the kind. Contact or old age only clears
 * active; nothing here takes the pickup out of the level's list.
 */
#include "fx/Powerup.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "world/Collision.h"
#include "world/Level.h"

namespace {

// The C library's generator, never seeded by the game: drops are not part of a seeded replay.
template <typename T>
void c_library_shuffle(std::vector<T>& items) {
    // Fisher-Yates from the back: with three items, the last swaps with one of indices 0 to 2,
    // then the middle one with 0 or 1. lrand48 is never negative, so the index stays in range, and
    // an empty list skips the loop.
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[static_cast<size_t>(lrand48()) % i]);
}

engine::Rect cell_of(int kind) {
    switch (kind) {
    case Bounty:
        return {328, 0, 32, 32};
    case UpgradeWeapon:
        return {360, 0, 32, 32};
    case Repair:
        return {392, 0, 32, 32};
    case Shield:
        return {456, 0, 32, 32};
    case Reinforce:
        return {424, 0, 32, 32};
    case ExtraLife:
        return {296, 32, 32, 32};
    default:
        // Salvo lands here, as does an unknown kind, which do_powerup later gives no effect.
        return {296, 0, 32, 32};
    }
}

void ring(const std::shared_ptr<Ship>& ship, const std::shared_ptr<Level>& level, float lifetime, float scale,
          Vec3f colour, Vec3f target) {
    Particle::generate_circle(ship, level, 32, lifetime, scale, colour, target);
}

// Tries the weapons in shuffled order until one really gains a level. A weapon whose upgrade()
// leaves upgrade_level as it was is passed over, so the pickup is not spent on it; if none
// changes, there is no ring.
void upgrade_one(const std::shared_ptr<Ship>& ship, const std::shared_ptr<Level>& level,
                 const std::vector<std::shared_ptr<Hardpoint>>& shuffled) {
    for (auto& hardpoint : shuffled) {
        if (!hardpoint->weapon) continue;
        int before = hardpoint->weapon->upgrade_level;
        hardpoint->weapon->upgrade();
        if (hardpoint->weapon->upgrade_level != before) {
            ring(ship, level, 0.6f, 0.5f, {9, 188, 9}, {237, 9, 200});
            return;
        }
    }
}

void repair(const std::shared_ptr<Ship>& ship, const std::shared_ptr<Level>& level) {
    if (ship->hp == ship->max_hp) return;
    // A fifth of the full hull, at most 150: a maximum of 600 heals 120, one of 1000 heals 150
    // rather than 200. The next line stops at the maximum, so 550 of 600 becomes 600.
    int heal = std::min(ship->max_hp / 5, 150);
    ship->hp = ship->hp + heal > ship->max_hp ? ship->max_hp : ship->hp + heal;
    ring(ship, level, 0.5f, 0.3f, {188, 32, 45}, {188, 32, 45});
}

}  // namespace

Powerup::~Powerup() {
    // Without this the sprite would stay a child of the layer after the pickup is gone.
    if (sprite) sprite->removeFromParent();
}

std::shared_ptr<Powerup> Powerup::generate(const std::shared_ptr<Level>& level, Vec2f at, int kind) {
    auto powerup = std::make_shared<Powerup>();
    // Must come before init, which places the sprite from it.
    powerup->position = at;
    powerup->init(level, kind);
    if (level) level->powerups.push_back(powerup);
    return powerup;
}

void Powerup::init(const std::shared_ptr<Level>& world, int new_kind) {
    level = world;
    kind = new_kind;
    direction = Vec2f(0, -1);
    sprite = engine::Sprite::create("sprites.png", cell_of(kind));
    sprite->getTexture()->setAliasTexParameters();
    // placed now: the first tick tests contact before it moves the sprite
    sprite->setPosition(position);
    if (level && level->layer()) level->layer()->addChild(sprite, 10);
}

void Powerup::tick(float dt) {
    if (!active) return;
    // Clearing active right after the effect keeps a pickup from paying twice, since later ticks
    // return at the top.
    if (level && collide(level->player)) {
        do_powerup();
        active = false;
    }
    if (direction.x != 0) position.x += static_cast<int>(direction.x * speed / 60 * dt);
    // The cast drops the fraction of each step: at dt 1/60 the fall of 2.77 becomes 2 units.
    if (direction.y != 0) position.y += static_cast<int>(direction.y * speed / 60 * dt);
    if (sprite) sprite->setPosition(position);
    age += dt;
    if (age > lifetime) active = false;
}

bool Powerup::collide(const std::shared_ptr<Ship>& ship) const {
    if (!ship || !sprite || !ship->sprite) return false;
    return Collision::getInstance()->isColliding(sprite.get(), ship->sprite.get(), false);
}

void Powerup::do_powerup() {
    if (!level || !level->player) return;
    auto ship = level->player;
    // A copy, so the ship keeps its own hardpoint order. The shuffle runs for every kind; moving
    // it into the upgrade case would change how many lrand48 values a pickup uses, and so the
    // later drops.
    auto shuffled = ship->hardpoints;
    c_library_shuffle(shuffled);
    level->play_sound("sfx/powerup.mp3", 1.0f);
    // Relies on Salvo being the lowest and ExtraLife the highest value of the enum.
    if (kind < Salvo || kind > ExtraLife) return;
    if (kind == ExtraLife) {
        level->score += 50000;
        level->cash += 5000;
    } else {
        level->score += 500;
        level->cash += 100;
    }
    switch (kind) {
    case Salvo:
        ship->salvo_count += 10;
        // The count after the gain is also the ring's lifetime: going from 5 to 15 gives 15.
        ring(ship, level, static_cast<float>(ship->salvo_count), 0.2f, {255, 174, 100}, {1, 1, 1});
        break;
    case Bounty:
        // Whole fifties of waves raise the bounty: wave 20 pays 250, wave 120 pays (2 + 1) * 250 =
        // 750, on top of the 100 above.
        level->cash += (level->wave_id / 50 + 1) * 250;
        ring(ship, level, 0.5f, 0.4f, {237, 200, 9}, {237, 200, 9});
        break;
    case UpgradeWeapon:
        upgrade_one(ship, level, shuffled);
        break;
    case Repair:
        repair(ship, level);
        break;
    case Shield:
        ship->shield_timer += 5.0f;
        // The ring lasts for the whole shield, including time left from an earlier one: 2 seconds
        // left make 7.
        ring(ship, level, ship->shield_timer, 1.0f, {9, 45, 188}, {1, 1, 1});
        break;
    case Reinforce:
        // Whole-number division sets the limit: 2939 / 30 is 97 and still grows to 2969, while
        // 2940 gives 98 and is refused. Only the maximum rises, not the present hull.
        if (ship->max_hp / 30 <= 97) {
            ship->max_hp += 30;
            ring(ship, level, 0.5f, 0.5f, {237, 20, 9}, {9, 188, 9});
        }
        break;
    case ExtraLife:
        // Lives are set to one, not counted up; with one in hand, only the score and cash are
        // gained.
        if (level->lives != 1) {
            level->lives = 1;
            ring(ship, level, 0.5f, 0.4f, {97, 255, 255}, {1, 1, 1});
        }
        break;
    }
}

// Each kind's chance is its share of the bag. At full hull without an extra life on offer, 28 of
// 56 entries are Bounty; at 25 percent, 44 of 70 are Repair.
int Powerup::pick(const std::shared_ptr<Ship>& player) {
    std::vector<int> bag;
    auto add = [&bag](int count, int kind) { bag.insert(bag.end(), static_cast<size_t>(count), kind); };
    // No player, or a zero maximum, counts as 0 percent and gets the heaviest repair share.
    float h = player && player->max_hp != 0 ? 100.0f * player->hp / player->max_hp : 0.0f;
    add(6, Salvo);
    add(2, Bounty);
    if (h >= 90) add(26, Bounty);
    add(6, UpgradeWeapon);
    add(4, Repair);
    if (h < 90) {
        add(4, Repair);
        // each step only when the one before applied: the weaker the ship, the more repairs
        const float steps[] = {80, 70, 60, 50, 40};
        bool applied = true;
        for (float limit : steps) {
            applied = applied && h < limit;
            if (applied) add(4, Repair);
        }
        if (applied && h < 30) add(16, Repair);
    }
    add(6, Shield);
    add(6, Reinforce);
    auto level = player ? player->level : nullptr;
    if (level && level->lives == 0 && level->lives_used <= 2) add(8, ExtraLife);
    c_library_shuffle(bag);
    // The unconditional adds keep the bag from being empty, so front() is valid.
    return bag.front();
}
