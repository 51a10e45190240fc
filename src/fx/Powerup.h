/*
 * Declares the falling pickup, its kinds and the static pick, which only draws a kind and leaves
 * making the pickup to generate.
 */
#pragma once
#include <memory>

#include "world/Vec2f.h"

namespace engine {
class Sprite;
}

class Level;
class Ship;

// do_powerup checks a kind against the first and last names here, so a new one must lie between
// them or move that check.
enum PowerupKind { Salvo = 0, Bounty = 1, UpgradeWeapon = 2, Repair = 3, Shield = 4, Reinforce = 5, ExtraLife = 6 };

// A pickup left by a destroyed ship: it falls for ten seconds and takes effect on contact.
class Powerup {
public:
    int kind = Salvo;
    bool active = true;
    float lifetime = 10.0f;
    float age = 0;
    // Divided by 60 and multiplied by dt in tick, so about 166 units a second before rounding.
    int speed = 10000;
    Vec2f position;
    Vec2f direction;
    std::shared_ptr<Level> level;
    std::shared_ptr<engine::Sprite> sprite;

    Powerup() = default;
    ~Powerup();
    Powerup(const Powerup&) = delete;
    Powerup& operator=(const Powerup&) = delete;

    static std::shared_ptr<Powerup> generate(const std::shared_ptr<Level>& level, Vec2f at, int kind);
    void init(const std::shared_ptr<Level>& level, int kind);
    void tick(float dt);
    bool collide(const std::shared_ptr<Ship>& ship) const;
    void do_powerup();
    static int pick(const std::shared_ptr<Ship>& player);
};
