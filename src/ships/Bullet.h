/*
 * Holds a projectile's flight state, while its shared BulletType holds the settings; links to
 * ships and level are weak, so a bullet keeps none of them alive.
 */
#pragma once
#include <memory>

#include "world/Vec2f.h"

namespace engine {
class Sprite;
}

class BulletType;
class Hardpoint;
class Level;
class Ship;

// One projectile in flight, of either side.
class Bullet {
public:
    int alive = 1;
    int x = 0, y = 0;
    float age = 0;
    float rotate_timer = 0;
    float trail_timer = 0;
    float track_timer = 0;
    float arc_timer = 0;
    // Added to the position each tick on top of the course; only x is used.
    Vec2f drift;
    // Sign of the arc's bend.
    int side = 0;
    int faction = 0;
    std::shared_ptr<BulletType> type;
    Vec2f direction;
    Vec2f wanted_direction;
    std::weak_ptr<Ship> target;
    std::weak_ptr<Ship> owner;
    // The level's list owns bullets, so a strong pointer here would form a cycle.
    std::weak_ptr<Level> world;
    std::shared_ptr<engine::Sprite> sprite;

    Bullet() = default;
    ~Bullet();
    // A copy would share the sprite, and the first destructor would take it off the scene.
    Bullet(const Bullet&) = delete;
    Bullet& operator=(const Bullet&) = delete;

    void init(const std::weak_ptr<Hardpoint>& hardpoint);
    void tick(float dt);
    void hit(const std::shared_ptr<Ship>& ship);
    void handle_explosion();

private:
    void make_sprite(const Ship& ship);
    float launch_course(float r0) const;
    void step_arc();
    void retarget(const std::shared_ptr<Level>& level);
    void emit_trail(const std::shared_ptr<Level>& level);
    void move(float dt);
};
