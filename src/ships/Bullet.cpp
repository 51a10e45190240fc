/*
 * Flies one projectile from its mount until it hits, leaves the field or outlives its lifetime.
 * The type must be set before init(), which places the bullet, draws its course and adds its
 * sprite to the layer; tick() then steers and moves it, and hit() applies damage, sparks and
 * rewards. Ending a flight only clears `alive` and leaves the object in place; the sprite goes
 * with the destructor. Random draws come from the shared DRandom, so their number and order affect
 * what later code draws.
 */
#include "ships/Bullet.h"

#include <algorithm>
#include <cmath>

#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "world/CosmeticScope.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

constexpr float degrees = 0.0174532925f;

int irand(int a, int b) { return DRandom::getInstance()->getIRand(a, b); }

// A spread limit in whole tenths of a degree; absurd data stops at a full turn.
int tenths(float degrees) { return static_cast<int>(std::clamp(degrees, -360.0f, 360.0f) * 10); }

// A colour drawn per channel from [base, base + variation], bounds truncated to whole values.
Vec3f colour_between(Vec3f base, Vec3f variation) {
    // One statement per draw fixes the order red, green, blue. A base of 10.6 with a variation of
    // 5.7 draws between 10 and 16.
    float r = irand(static_cast<int>(base.x), static_cast<int>(base.x + variation.x));
    float g = irand(static_cast<int>(base.y), static_cast<int>(base.y + variation.y));
    float b = irand(static_cast<int>(base.z), static_cast<int>(base.z + variation.z));
    return {r, g, b};
}

Vec3f spark_colour(bool shielded) {
    if (shielded) {
        float r = 10 + irand(0, 50), g = 100 + irand(0, 50), b = 200 + irand(0, 50);
        return {r, g, b};
    }
    float r = 200 + irand(0, 50), g = 100 + irand(0, 50), b = 10 + irand(0, 50);
    return {r, g, b};
}

}  // namespace

Bullet::~Bullet() {
    // The layer was given the sprite as a child, so dropping this pointer alone would leave it in
    // the scene.
    if (sprite) sprite->removeFromParent();
}

// Gives up quietly when the mount, type, ship or level is gone. The bullet then has no sprite, and
// its first tick() retires it.
void Bullet::init(const std::weak_ptr<Hardpoint>& weak_mount) {
    auto mount = weak_mount.lock();
    if (!mount || !type) return;
    auto ship = mount->ship.lock();
    if (!ship || !ship->level) return;
    world = ship->level;
    float r0 = (ship->rotation + (mount->angle % 360)) * degrees;
    // The mount's offset turns with the ship's rotation plus the mount's own angle, so the muzzle
    // stays in place on a turned ship.
    Vec2f launch = Vec2f(static_cast<float>(mount->x), static_cast<float>(mount->y)).rotated(r0);
    x = static_cast<int>(launch.x + ship->x);
    y = static_cast<int>(launch.y + ship->y - ship->size_y / 2);
    make_sprite(*ship);
    alive = 1;
    direction = Vec2f(0, 1).rotated(launch_course(r0));
    wanted_direction = direction;
    owner = ship;
    faction = ship->faction;
    // Ships join this layer at 20, so faction 0's shots lie above them and the other side's below.
    if (auto layer = ship->level->layer()) layer->addChild(sprite, faction == 0 ? 999 : 0);
}

void Bullet::make_sprite(const Ship& ship) {
    engine::Rect rect{296.0f + type->offset_x, 72.0f + type->offset_y, static_cast<float>(type->width),
                      static_cast<float>(type->height)};
    sprite = engine::Sprite::create("sprites.png", rect);
    sprite->getTexture()->setAliasTexParameters();
    // Starts at the ship's rotation, without mount angle or spread; tick() turns it to the course
    // only for types that rotate.
    sprite->setRotation(static_cast<float>(ship.rotation));
    if (ship.faction == 0) sprite->setColor({235, 235, 235});
    sprite->setPosition(static_cast<float>(x), static_cast<float>(y));
}

// Returns radians. The spread applies only when both limits are non-zero; otherwise nothing is
// drawn. With limits -5 and 5, draws of -20 and 35 tenths add up to 15, a turn of 1.5 degrees.
// Adding two draws makes small deviations likelier than extreme ones.
float Bullet::launch_course(float r0) const {
    float r = r0;
    if (type->angle != 0) r += type->angle * degrees;
    if (type->angle_min != 0 && type->angle_max != 0) {
        int a = -irand(0, tenths(std::fabs(type->angle_min)));
        int b = irand(0, tenths(type->angle_max));
        r += ((a + b) / 10.0f) * degrees;  // the spread is drawn in tenths of a degree
    }
    return r;
}

void Bullet::tick(float dt) {
    if (!sprite || !type) {
        alive = 0;
        return;
    }
    if (!alive) return;
    age += dt;
    track_timer += dt;
    trail_timer += dt;
    rotate_timer += dt;
    arc_timer += dt;
    auto level = world.lock();
    step_arc();
    // Runs before the rotation check, so the time retarget() adds to rotate_timer counts in this
    // same tick.
    if (type->track && track_timer >= type->track_frequency) retarget(level);
    if (type->rotate && rotate_timer >= type->rotate_delay) {
        // sprites are drawn pointing up and turn clockwise: a course at angle a needs 90 - a
        sprite->setRotation(
            static_cast<float>(static_cast<int>(90 - std::atan2(direction.y, direction.x) / 0.0174532925) % 360));
        rotate_timer = 0;
    }
    if (type->trail && age > 0.3f && trail_timer >= type->trail_frequency) emit_trail(level);
    // Closes part of the gap to the wanted course: a dt of 0.05 gives 0.05 / 0.20, a quarter. The
    // share stays below 1, so it cannot overshoot. The vector is not renormalised, so a bullet
    // slows in a sharp turn and one started at rest gathers speed.
    if (!(wanted_direction == direction)) direction += (wanted_direction - direction) * (dt / (dt + 0.15f));
    move(dt);
    if (x > 580 || x < -100 || y > 900 || y < -100) alive = 0;
    if (level && level->scene.bullet_window && !owner.expired()) {
        // the shop's preview ship fires inside its window only
        if (!level->scene.bullet_window->contains({static_cast<float>(x), static_cast<float>(y)})) alive = 0;
    }
    if (!alive) sprite->setOpacity(0);
    sprite->setPosition(static_cast<float>(x), static_cast<float>(y));
    if (age >= type->lifetime) alive = 0;
}

// With arc 10 and side 1 the steps are 1, 1.1 and 1.21, taking the drift to 1, 2.1 and 3.31. A
// side of 0 keeps the drift unchanged.
void Bullet::step_arc() {
    if (type->arc == 0 || arc_timer <= type->arc_delay) return;
    arc_timer = 0;
    // each step grows by a tenth of the drift so far: arcs bend ever harder
    float step = type->arc / 10.0f + std::fabs(drift.x) / 10.0f;
    drift.x += side * step;
}

void Bullet::retarget(const std::shared_ptr<Level>& level) {
    if (level) {
        auto ship = level->getClosest(Vec2f(static_cast<float>(x), static_cast<float>(y)), faction);
        target = ship;
        // Without an enemy in reach the old course is kept.
        if (ship && ship->faction != faction) {
            wanted_direction =
                (Vec2f(ship->x, ship->y) - Vec2f(static_cast<float>(x), static_cast<float>(y))).normalized();
            rotate_timer += 1.0f;  // turn the sprite at once
        }
    }
    // Reset even when nothing was found, so the next search waits a full track_frequency.
    track_timer = 0;
}

void Bullet::emit_trail(const std::shared_ptr<Level>& level) {
    // Stays in force until the function returns, so it covers each draw below, the early exit
    // included.
    CosmeticScope cosmetic;
    if (irand(0, 100) <= 20) return;  // no puff this frame; the next frame tries again
    // Reset before the particle limit is checked, so a crowded scene drops this puff instead of
    // retrying every frame.
    trail_timer = 0;
    if (!level || level->particles.size() >= 100) return;
    auto p = Particle::generate(0.3f, true, type->trail_size_min, type->trail_size_max);
    p->colour = colour_between(type->trail_color, type->trail_color_variation);
    p->target_colour = colour_between(type->trail_color, type->trail_color_variation);
    if (faction == 0) {
        p->colour = p->colour - Vec3f(20, 20, 20);
        p->target_colour = p->target_colour - Vec3f(20, 20, 20);
    }
    // Half a turn sends the puff backwards; a draw of 0 tilts it by -5 degrees, a draw of 10 by 5.
    p->direction = direction.rotated(static_cast<float>(M_PI)).rotated((irand(0, 10) - 5) * degrees);
    p->speed = 10000;
    p->x = x;
    p->y = y;
    p->target_scale = 0.1f;
    p->init(level);
    level->particles.push_back(p);
}

// Positions are whole numbers, so each step is cut towards zero: speed 50000 straight up with dt
// 1/60 gives 13.9, a move of 13. Drift is added per tick, not scaled by dt.
void Bullet::move(float dt) {
    if (direction.x != 0) x += static_cast<int>(direction.x * type->speed / 60 * dt);
    if (direction.y != 0) y += static_cast<int>(direction.y * type->speed / 60 * dt);
    x = static_cast<int>(x + drift.x);
}

void Bullet::hit(const std::shared_ptr<Ship>& ship) {
    if (!ship || !type) return;
    // A passthrough bullet stays alive and visible after the hit.
    if (!type->passthrough) {
        alive = 0;
        if (sprite) sprite->setOpacity(0);
    }
    if (type->explode) handle_explosion();
    auto level = ship->level;
    if (!level) return;
    // The limit drops only the spark; the damage below is still dealt.
    if (level->particles.size() < 200) {
        auto spark = Particle::generate(0.2f, true, 1.5f, 3.5f);
        spark->x = x;
        spark->y = y;
        spark->direction = direction;
        bool shielded = ship->shield_timer > 0;  // a blocked hit sparks blue
        spark->colour = spark_colour(shielded);
        spark->target_colour = spark_colour(shielded);
        spark->target_scale = 0.1f;
        spark->init(level);
        level->particles.push_back(spark);
    }
    ship->hit(this);
    auto shooter = owner.lock();
    // Tested after the hit, because a killing hit clears `active`. Only the player's own shots
    // pay: a value of 101 adds 50 cash and 262 score.
    if (!ship->active && shooter && shooter == level->player) {
        level->cash += ship->value / 2;
        level->score = static_cast<int>(level->score + (ship->value * 2) * 1.3);
    }
}

void Bullet::handle_explosion() {
    if (!type) return;
    int n = type->explode_radius / 4;
    auto level = world.lock();
    if (!level) return;
    DRandom* random = DRandom::getInstance();
    // A tenth of the bullet's damage plus one, per puff: 25 gives 3, and 5 still gives 1. A radius
    // of 50 makes up to 12 puffs.
    int damage = type->damage / 10 + 1;
    for (int i = 0; i < n; ++i) {
        // The limit holds back damage as well as pictures, since each puff makes its own collision
        // check.
        if (level->particles.size() > 200) continue;
        float a = random->getUniform(0, 6.2831855f);
        // A uniform distance, not a uniform area, packs the puffs more densely near the centre.
        float d = random->getUniform(0, static_cast<float>(type->explode_radius));
        int px = static_cast<int>(x + std::cos(a) * d);
        int py = static_cast<int>(y + std::sin(a) * d);
        float size = random->getUniform(0, 1.5f) + 2.5f;
        auto puff = Particle::explosion(px, py, level, size);
        puff->colour = colour_between(type->explode_color, type->explode_color_variation);
        puff->target_colour = colour_between(type->explode_color, type->explode_color_variation);
        level->particles.push_back(puff);
        level->check_collision(puff, damage);
    }
}
