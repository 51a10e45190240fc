/*
 * Holds the state of one effect square as present and target values for scale, colour and
 * rotation, with an age to set against its lifetime. Game code makes squares through the static
 * factories, which take the level they belong to.
 */
#pragma once
#include <memory>

#include "world/Vec2f.h"
#include "world/Vec3f.h"

namespace engine {
class Sprite;
}

class Level;
class Ship;

// One short-lived tinted square: sparks, explosion puffs (which also carry area damage),
// rings, splashes.
class Particle {
public:
    bool active = true;
    float lifetime = 0;
    float age = 0;
    int x = 0, y = 0;
    int z = 200;
    int speed = 10000;
    float scale = 1.0f;
    float target_scale = 1.0f;
    Vec2f direction;
    std::shared_ptr<Ship> ship;
    Vec2f offset;
    std::shared_ptr<engine::Sprite> sprite;
    // Channels are floats on the 0 to 255 scale, so a colour on its way to target_colour can hold
    // fractions.
    Vec3f colour{255, 255, 255};
    Vec3f target_colour{255, 255, 255};
    float rotation = 0;
    float target_rotation = 0;

    Particle() = default;
    ~Particle();
    // A copy would share the sprite pointer, and two particles would then drive one sprite.
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    static float uniform(float a, float b);
    static std::shared_ptr<Particle> generate(float lifetime, bool random_rotation, float scale_min, float scale_max);
    void init(const std::shared_ptr<Level>& level);
    void tick(float dt);

    static std::shared_ptr<Particle> explosion(int x, int y, const std::shared_ptr<Level>& level, float size);
    static void generate_splash(Vec2f at, const std::shared_ptr<Level>& level, int spread, int count, float lifetime,
                                float scale, Vec3f colour);
    // The pickup rings pass 32 for n, and give the same colour twice when the ring is to keep its
    // tint.
    static void generate_circle(const std::shared_ptr<Ship>& ship, const std::shared_ptr<Level>& level, int n,
                                float lifetime, float scale, Vec3f colour, Vec3f target_colour);
    static void generate_animation(const std::shared_ptr<Level>& level, Vec2f centre, int n, int index, float lifetime,
                                   float scale, Vec3f colour, Vec3f target_colour);

private:
    void show();  // pushes position, tint, rotation and scale to the sprite
};
