#include "world/Collision.h"

#include <algorithm>

#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "ships/Bullet.h"
#include "ships/BulletType.h"
#include "ships/Ship.h"
#include "world/CollisionShape.h"
#include "world/DRandom.h"
#include "world/Level.h"

Collision* Collision::getInstance() {
    static Collision* instance = new Collision();  // stateless; never freed
    return instance;
}

bool Collision::isColliding(const engine::Node* a, const engine::Node* b, bool) const {
    if (!a || !b) return false;
    // Most pairs are far apart: ruling them out by position spares two transforms each, and the
    // answer is always the boxes' own.
    if (CollisionShape::apart(a->getPosition(), CollisionShape::reach_of(*a), b->getPosition(),
                              CollisionShape::reach_of(*b)))
        return false;
    return a->getBoundingBox().intersects(b->getBoundingBox());
}

namespace {

bool touching(const std::shared_ptr<engine::Sprite>& a, const std::shared_ptr<engine::Sprite>& b) {
    return Collision::getInstance()->isColliding(a.get(), b.get(), false);
}

int bullet_damage(const Bullet& bullet) { return bullet.type ? bullet.type->damage : 0; }

}  // namespace

void Level::check_collision(const std::shared_ptr<Ship>& a, const std::shared_ptr<Ship>& b) {
    if (!wave_running || !a || !b) return;
    if (!a->sprite || !b->sprite || !touching(a->sprite, b->sprite)) return;
    a->hit(b);
    b->hit(a);
    if (player && player->shield_timer > 0) {
        add_shake(0.0015f);
    } else {
        add_shake(0.15f);
        play_sound("sfx/explosion2.mp3", 1.0f);
    }
}

void Level::check_collision(const std::shared_ptr<Bullet>& bullet) {
    if (!wave_running || !bullet) return;
    auto candidate = [&](const std::shared_ptr<Ship>& ship) {
        return ship && ship->active && ship->faction != bullet->faction && ship->sprite;
    };
    // the hits below change no bullet's sprite, so its shape holds for every test of this call
    CollisionShape shape;
    if (bullet->sprite) shape = CollisionShape::of(*bullet->sprite);
    if (!bullet->sprite) {
        if (std::any_of(ships.begin(), ships.end(), candidate)) bullet->alive = 0;
    } else if (auto* found = ship_grid().first(shape, bullet->faction, candidate)) {
        auto ship = *found;  // the hit may change the list's entries; keep the one that was hit
        bullet->hit(ship);
        add_shake(bullet_damage(*bullet) * 0.00015f);
    }
    if (!player || !player->active || player->faction == bullet->faction || !player->sprite) return;
    if (!bullet->sprite) {
        bullet->alive = 0;
        return;
    }
    if (!shape.touches(*player->sprite)) return;
    auto target = player;  // the hit may end the run, but this frame still shakes and sounds
    bullet->hit(target);
    if (target->shield_timer <= 0) {
        static const char* const sounds[] = {"sfx/hit.mp3", "sfx/hit2.mp3", "sfx/hit3.mp3"};
        int r = DRandom::getInstance()->getIRand(0, 3);
        if (r < 3) play_sound(sounds[r], 1.0f);
    }
    add_shake(bullet_damage(*bullet) * 0.0015f);
}

void Level::check_collision(const std::shared_ptr<Particle>& particle, int damage) {
    if (!wave_running || !particle || !particle->sprite) return;
    auto shape = CollisionShape::of(*particle->sprite);
    // a wreck takes no hit, so it does not soak up the blast either
    if (auto* found = ship_grid().first(shape, ShipGrid::kAnyFaction,
                                        [](const auto& ship) { return ship && ship->active && ship->sprite; })) {
        auto ship = *found;
        ship->hit(damage);
        add_shake(damage * 0.00015f);
    }
    if (!player || !player->sprite || !shape.touches(*player->sprite)) return;
    auto target = player;
    target->hit(damage);
    add_shake(target->shield_timer > 0 ? 0.0015f : damage * 0.0015f);
}
