// The ship model: entering play, weapons binding, motion, damage and death.
#include "ships/Ship.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "formations/PathShip.h"
#include "fx/Particle.h"
#include "fx/Powerup.h"
#include "ships/Bullet.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

// The salvo shot is bullet 0 of upgrade 8 of weapon 14; a catalogue without it has no salvo.
std::shared_ptr<BulletType> salvo_bullet_type(const Level& level) {
    const size_t weapon = 14, upgrade = 8;
    if (level.weapon_types.size() > weapon && level.weapon_types[weapon]) {
        const auto& upgrades = level.weapon_types[weapon]->upgrades;
        if (upgrades.size() > upgrade && upgrades[upgrade] && !upgrades[upgrade]->bullets.empty())
            return upgrades[upgrade]->bullets[0];
    }
    engine::log("weapons: no bullet 0 in upgrade 8 of weapon 14, the salvo shot is skipped");
    return nullptr;
}

}  // namespace

Ship::Ship() = default;

Ship::~Ship() {
    hardpoints.clear();
    level.reset();
    if (sprite) sprite->removeFromParent();
}

void Ship::init(const std::shared_ptr<Level>& world, bool add_to_scene) {
    active = 1;
    activated = 1;
    level = world;
    if (sprite) sprite->setPosition(x, y);
    if (in_scene == 0 && add_to_scene && sprite && level && level->layer()) {
        level->layer()->addChild(sprite, 20);
        in_scene = 1;
    }
}

void Ship::load(bool bind) {
    if (bind) {
        for (auto& hardpoint : hardpoints) {
            if (!hardpoint->weapon) hardpoint->load(hardpoint->weapon_id);
            hardpoint->weapon->hardpoint = hardpoint;
            hardpoint->weapon->load(hardpoint->weapon_id, hardpoint->weapon->upgrade_level);
        }
        hand_out_bonus_upgrades();
    }
    update_value();
}

void Ship::hand_out_bonus_upgrades() {
    // round-robin over the mounts; the extra decrement per walk is how the count is spent
    int n = bonus_upgrades;
    while (n > 0) {
        bool raised = false;
        for (auto& hardpoint : hardpoints) {
            int before = hardpoint->weapon->upgrade_level;
            hardpoint->weapon->upgrade();
            raised = raised || hardpoint->weapon->upgrade_level != before;
            if (--n < 1) break;
        }
        --n;
        // every weapon at its top: more walks change nothing (and a bad save's count could be huge)
        if (!raised) break;
    }
}

void Ship::update_value() {
    value = (power / 10 + 1) * (tier + 2) * 10 + std::max(0, max_hp - 50);
    for (auto& hardpoint : hardpoints) {
        if (hardpoint->weapon && hardpoint->weapon->type)
            value += hardpoint->weapon->type->cost * (hardpoint->weapon->upgrade_level + 1);
    }
}

void Ship::tick(float dt) {
    if (!active) return;
    salvo_timer += dt;
    if (salvo_count > 0 && salvo_timer > 1.0f && !hardpoints.empty()) fire_salvo();
    if (shield_timer >= 0) shield_timer -= dt;
    fire_timer += dt;
    wait_timer += dt;
    move_axis(x, vx, moving_x, dt);
    move_axis(y, vy, moving_y, dt);
    if (sprite) sprite->setPosition(x, y);
    for (auto& hardpoint : hardpoints) hardpoint->tick(dt);
    moving_x = 0;
    moving_y = 0;
}

void Ship::fire_salvo() {
    salvo_count -= 1;
    salvo_timer = 0;
    if (!level) return;
    auto type = salvo_bullet_type(*level);
    if (!type) return;
    auto bullet = std::make_shared<Bullet>();
    bullet->type = type;
    bullet->init(hardpoints.front());
    // it starts at rest and turns towards its launch direction
    bullet->direction = Vec2f(0, 0);
    bullet->x += DRandom::getInstance()->getRand(0, 32) - 16;
    bullet->y += DRandom::getInstance()->getRand(0, 32) - 16;
    level->bullets.push_back(bullet);
}

void Ship::move_axis(float& position, int& velocity, int& moving, float dt) {
    if (velocity == 0) return;
    position += (velocity / 60) * dt;
    if (moving) return;
    velocity -= static_cast<int>(velocity * 0.25);
    // friction stops at a twentieth of top speed, so a ship always comes to rest
    if (std::abs(velocity) < speed / 20) velocity = 0;
}

void Ship::move(int dx, int dy, float dt) {
    steer(dx, vx, moving_x, dt);
    steer(dy, vy, moving_y, dt);
}

void Ship::steer(int input, int& velocity, int& moving, float dt) {
    if (input > 0) {
        moving = 1;
        if (velocity < speed) velocity = static_cast<int>(velocity + speed * dt);
    } else if (input < 0) {
        moving = 1;
        if (velocity > -speed) velocity = static_cast<int>(velocity - speed * dt);
    }
}

void Ship::fire() {
    if (!active) return;
    for (auto& hardpoint : hardpoints) hardpoint->fire();
}

// A ship out of play takes no hit: a wreck (or a ship that left) never dies a second time.
void Ship::hit(int damage) {
    if (!active || shield_timer > 0) return;
    hp -= damage;
    if (hp < 1) die(true);
}

void Ship::hit(Bullet* bullet) {
    if (!active || shield_timer > 0 || !bullet || !bullet->type) return;
    hp -= bullet->type->damage;
    if (hp < 1) die(true);
}

void Ship::hit(const std::shared_ptr<Ship>& other) {
    if (!active || shield_timer > 0) return;
    int d = std::min(tier <= 1 ? max_hp / 10 : max_hp / 50, 100);
    hp -= d;
    // a shielded player (or one whose shield just ran out) destroys anything but a boss
    if (other && other->tier == 0 && other->shield_timer >= 0 && tier != 3) hp -= max_hp + 1;
    for (int i = 0; i < (tier + 1) * 2; ++i) {
        Vec2f at = explosion_point();
        float scale = DRandom::getInstance()->getRand(0, 35) / 10 + 1.0f;
        add_explosion(at, scale);
    }
    if (hp < 1) die(true);
}

Vec2f Ship::explosion_point() const {
    DRandom* random = DRandom::getInstance();
    // size_x serves both axes: ships are square
    float px = static_cast<int>(x + random->getRand(0, size_x) - size_x / 2);
    float py = static_cast<int>(y + random->getRand(0, size_x) - size_x / 2);
    return {px, py};
}

void Ship::add_explosion(Vec2f at, float scale) {
    if (!level) return;
    level->particles.push_back(Particle::explosion(static_cast<int>(at.x), static_cast<int>(at.y), level, scale));
}

void Ship::die(bool force) {
    if (force || hp < 1) {
        for (int i = 0; i < (tier + 2) * 5; ++i) {
            Vec2f at = explosion_point();
            float s = 2 * tier + 1 + DRandom::getInstance()->getRand(0, 25) / 10;
            if (s < 1.0f) s = 1.0f;
            if (s > 3.5f && tier != 3) s = 3.5f;
            if (s > 6.5f) s = 6.5f;
            add_explosion(at, s);
        }
    }
    if (hp < 1 && level) reward_kill();
    if (sprite) {
        // a player with a spare life keeps the picture: the revive shows it again
        if (!(tier == 0 && level && level->lives > 0)) sprite->setTexture("empty.png");
        sprite->setPosition(-9999, -9999);
    }
    active = 0;
}

void Ship::reward_kill() {
    // only an enemy's death is a kill: the player's own ship counts nothing and drops nothing
    if (faction != 0) {
        level->kills += 1;
        level->kills_in_run += 1;
        int chance = std::max(1, 500 - (level->waves + 1));
        if (DRandom::getInstance()->getRand(1, 10025) >= 10000 - chance && level->player)
            Powerup::generate(level, Vec2f(x, y), Powerup::pick(level->player));
    }
    if (tier == 0 || tier == 3) level->play_sound("sfx/explosion3.mp3", 0.8f);
}
