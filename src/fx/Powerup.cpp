#include "fx/Powerup.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "app/LevelNode.h"
#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "world/Level.h"

namespace {

// The C library's generator, which the game never seeds: drops stay off the seeded stream,
// so a daily challenge plays out the same for everyone whatever falls.
struct Lrand48 {
    using result_type = unsigned long;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0x7fffffffUL; }
    result_type operator()() { return static_cast<result_type>(lrand48()); }
};

engine::Rect cell_of(int kind) {
    static const engine::Vec2f cells[] = {{296, 0}, {328, 0}, {360, 0}, {392, 0}, {456, 0}, {424, 0}, {296, 32}};
    engine::Vec2f cell = (kind >= 1 && kind <= 6) ? cells[kind] : cells[0];
    return {cell.x, cell.y, 32, 32};
}

void ring(const std::shared_ptr<Ship>& ship, const std::shared_ptr<Level>& level, float lifetime, float scale,
          Vec3f colour, Vec3f target) {
    Particle::generate_circle(ship, level, 32, lifetime, scale, colour, target);
}

}  // namespace

Powerup::~Powerup() {
    if (sprite) sprite->removeFromParent();
}

std::shared_ptr<Powerup> Powerup::generate(const std::shared_ptr<Level>& level, Vec2f at, int kind) {
    auto powerup = std::make_shared<Powerup>();
    powerup->position = at;
    powerup->init(level, kind);
    level->powerups.push_back(powerup);
    return powerup;
}

void Powerup::init(const std::shared_ptr<Level>& level_, int kind_) {
    level = level_;
    kind = kind_;
    direction = Vec2f(0, -1);
    sprite = engine::Sprite::create("sprites.png", cell_of(kind));
    if (auto texture = sprite->getTexture()) texture->setAliasTexParameters();
    if (level && level->node) level->node->addChild(sprite, 10);
}

void Powerup::tick(float dt) {
    if (!active) return;
    if (level && collide(level->player)) {
        do_powerup();
        active = false;
    }
    if (direction.x != 0) position.x += static_cast<int>(direction.x * speed / 60 * dt);
    if (direction.y != 0) position.y += static_cast<int>(direction.y * speed / 60 * dt);
    if (sprite) sprite->setPosition(position);
    age += dt;
    if (age > lifetime) active = false;
}

bool Powerup::collide(const std::shared_ptr<Ship>& ship) const {
    if (!ship || !ship->sprite || !sprite) return false;
    return sprite->getBoundingBox().intersects(ship->sprite->getBoundingBox());
}

void Powerup::do_powerup() {
    auto player = level ? level->player : nullptr;
    if (!player) return;
    auto shuffled = player->hardpoints;
    std::shuffle(shuffled.begin(), shuffled.end(), Lrand48{});
    level->play_sound("sfx/powerup.mp3", 1.0f);
    if (kind == ExtraLife) {
        level->score += 50000;
        level->cash += 5000;
        if (level->lives != 1) {
            level->lives = 1;
            ring(player, level, 0.5f, 0.4f, {97, 255, 255}, {1, 1, 1});
        }
        return;
    }
    if (kind < Salvo || kind > ExtraLife) return;
    level->score += 500;
    level->cash += 100;
    switch (kind) {
    case Salvo:
        player->salvo_count += 10;
        ring(player, level, static_cast<float>(player->salvo_count), 0.2f, {255, 174, 100}, {1, 1, 1});
        break;
    case Bounty:
        level->cash += (level->wave_id / 50 + 1) * 250;
        ring(player, level, 0.5f, 0.4f, {237, 200, 9}, {237, 200, 9});
        break;
    case UpgradeWeapon:
        for (auto& hardpoint : shuffled) {
            auto& weapon = hardpoint->weapon;
            if (!weapon) continue;
            int before = weapon->upgrade_level;
            weapon->upgrade();
            if (weapon->upgrade_level > before) {
                ring(player, level, 0.6f, 0.5f, {9, 188, 9}, {237, 9, 200});
                break;
            }
        }
        break;
    case Repair:
        if (player->hp != player->max_hp) {
            int heal = std::min(player->max_hp / 5, 150);
            player->hp = player->hp + heal > player->max_hp ? player->max_hp : player->hp + heal;
            ring(player, level, 0.5f, 0.3f, {188, 32, 45}, {188, 32, 45});
        }
        break;
    case Shield:
        player->shield_timer += 5.0f;
        ring(player, level, player->shield_timer, 1.0f, {9, 45, 188}, {1, 1, 1});
        break;
    case Reinforce:
        if (player->max_hp / 30 <= 97) {
            player->max_hp += 30;
            ring(player, level, 0.5f, 0.5f, {237, 20, 9}, {9, 188, 9});
        }
        break;
    }
}

int Powerup::pick(const std::shared_ptr<Ship>& player) {
    double h = player && player->max_hp != 0 ? 100.0 * player->hp / player->max_hp : 100.0;
    std::vector<int> bag;
    auto add = [&bag](int n, int kind) { bag.insert(bag.end(), n, kind); };
    add(6, Salvo);
    add(2, Bounty);
    if (h >= 90) add(26, Bounty);
    add(6, UpgradeWeapon);
    add(4, Repair);
    if (h < 90) {
        add(4, Repair);
        for (double bound : {80.0, 70.0, 60.0, 50.0, 40.0}) {
            if (!(h < bound)) break;
            add(4, Repair);
        }
        if (h < 30) add(16, Repair);
    }
    add(6, Shield);
    add(6, Reinforce);
    auto level = player ? player->level : nullptr;
    if (level && level->lives == 0 && level->lives_used <= 2) add(8, ExtraLife);
    std::shuffle(bag.begin(), bag.end(), Lrand48{});
    return bag.front();
}
