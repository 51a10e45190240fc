/*
 * Creates short-lived coloured sprites and moves, fades and scales them until their lifetime runs
 * out. The generators pick a random start and set the target values, init shows the sprite and
 * adds it to the level's layer, and tick then eases the current values towards the targets. Splash
 * and ring particles are put in the level's list, while explosion hands its particle to the
 * caller. An expired particle turns inactive, and its sprite leaves the layer when the particle is
 * destroyed.
 */
#include "fx/Particle.h"

#include <cmath>

#include "engine/Sprite.h"
#include "ships/Ship.h"
#include "world/CosmeticScope.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

int irand(int a, int b) { return DRandom::getInstance()->getIRand(a, b); }

// About one twelfth either way, drawn per channel.
float jitter(float c) { return c + (irand(0, static_cast<int>(c / 6 + 1)) - (c / 12 + 1)); }

// The target's shift is sized by the jittered start colour, not by the target itself: a start
// channel of 120 moves the target channel by -11 to +10.
void jitter_colours(Vec3f& colour, Vec3f& target) {
    colour = {jitter(colour.x), jitter(colour.y), jitter(colour.z)};
    target.x += irand(0, static_cast<int>(colour.x / 6 + 1)) - (colour.x / 12 + 1);
    target.y += irand(0, static_cast<int>(colour.y / 6 + 1)) - (colour.y / 12 + 1);
    target.z += irand(0, static_cast<int>(colour.z / 6 + 1)) - (colour.z / 12 + 1);
}

// A channel that drifts past 255 stays at full brightness instead of wrapping to black.
uint8_t channel(float c) {
    // Written as a negated test so that a NaN also ends up as 0, since converting one to an
    // integer is undefined.
    if (!(c > 0)) return 0;
    if (c >= 255) return 255;
    return static_cast<uint8_t>(c);
}

engine::Color3B tint(Vec3f c) { return {channel(c.x), channel(c.y), channel(c.z)}; }

float approach(float value, float target, float factor) { return value + (target - value) * factor; }

// Place `index` of a ring of n places and radius n.
Vec2f ring_offset(int n, int index) {
    // Offsets are cut to whole pixels towards zero: place 1 of 8 lies at 45 degrees, 5.66 each
    // way, and becomes (5, 5).
    float angle = static_cast<float>((2 * M_PI / n) * index);
    return {static_cast<float>(static_cast<int>(n * std::cos(angle))),
            static_cast<float>(static_cast<int>(n * std::sin(angle)))};
}

std::shared_ptr<Particle> ring_member(Vec3f colour, Vec3f target, float lifetime, float scale) {
    // Both colours are this call's own copies, so jitter does not build up from one ring member to
    // the next.
    jitter_colours(colour, target);
    auto p = Particle::generate(lifetime, true, scale, scale + 0.2f);
    p->colour = colour;
    p->target_colour = target;
    p->target_scale = 0.001f;
    return p;
}

}  // namespace

// init made the sprite a child of the layer, so it has to be taken out along with its particle.
Particle::~Particle() {
    if (sprite) sprite->removeFromParent();
}

float Particle::uniform(float a, float b) { return DRandom::getInstance()->getUniform(a, b); }

std::shared_ptr<Particle> Particle::generate(float lifetime, bool random_rotation, float scale_min, float scale_max) {
    // Opened before the first draw and kept to the end of the function, so all the random draws
    // below fall inside it.
    CosmeticScope cosmetic;
    auto p = std::make_shared<Particle>();
    p->sprite = engine::Sprite::create("sprites.png", engine::Rect{296, 72, 8, 8});
    p->lifetime = lifetime;
    p->scale = scale_min == scale_max ? scale_min : uniform(scale_min, scale_max);
    // With the target equal to the start the scale holds still until a caller sets another target,
    // which must therefore happen after generate.
    p->target_scale = p->scale;
    if (random_rotation) {
        p->rotation = uniform(0, 360);
        p->target_rotation = p->rotation;
    }
    return p;
}

// The sprite gets its position, colour and scale before it joins the layer. Without a level or
// layer it is set up but not added.
void Particle::init(const std::shared_ptr<Level>& level) {
    if (!sprite) return;
    show();
    sprite->getTexture()->setAliasTexParameters();
    if (level && level->layer()) level->layer()->addChild(sprite, z);
}

void Particle::show() {
    sprite->setPosition(static_cast<float>(x), static_cast<float>(y));
    sprite->setColor(tint(colour));
    sprite->setRotation(rotation);
    sprite->setScale(scale);
}

void Particle::tick(float dt) {
    if (!active) return;
    age += dt;
    // A particle tied to a ship follows it at a fixed offset and ignores direction and speed.
    if (ship) {
        x = static_cast<int>(ship->x + offset.x);
        y = static_cast<int>(ship->y + offset.y);
    } else {
        // evaluated in float and truncated: a step under a pixel is lost every tick
        if (direction.x != 0) x += static_cast<int>(direction.x * speed / 60 * dt);
        if (direction.y != 0) y += static_cast<int>(direction.y * speed / 60 * dt);
    }
    // The guard also keeps a zero lifetime from giving 0 / 0 below.
    if (dt > 0) {
        // The share of the remaining gap closed this tick: with a lifetime of 0.4 and a dt of 0.1
        // it is 0.2. It stays below 1 for a positive lifetime, so values do not overshoot; over
        // many small ticks about a third of the gap is left when the lifetime ends.
        float factor = dt / (dt + lifetime);
        if (scale != target_scale) scale = approach(scale, target_scale, factor);
        if (rotation != target_rotation) rotation = approach(rotation, target_rotation, factor);
        if (!(colour == target_colour)) colour = colour + (target_colour - colour) * factor;
    }
    if (sprite) show();
    if (age >= lifetime) {
        // The sprite stays in the layer until the destructor runs, so it is parked far away
        // meanwhile.
        if (sprite) sprite->setPosition(10000, 10000);
        active = false;
    }
}

// The particle is not added to the level's list: the caller has to keep and tick it, and letting
// go of the last pointer removes the sprite.
std::shared_ptr<Particle> Particle::explosion(int x, int y, const std::shared_ptr<Level>& level, float size) {
    // The scope inside generate ends when that call returns, so the colour draws here need one of
    // their own.
    CosmeticScope cosmetic;
    auto p = generate(0.4f, true, size, size + 1);
    p->x = x;
    p->y = y;
    float r = irand(200, 250), g = irand(100, 150), b = irand(10, 60);
    p->colour = {r, g, b};
    float tr = irand(200, 250), tb = irand(10, 60);
    p->target_colour = {tr, g + 70, tb};
    p->target_scale = 0.1f;
    p->init(level);
    return p;
}

void Particle::generate_splash(Vec2f at, const std::shared_ptr<Level>& level, int spread, int count, float lifetime,
                               float scale, Vec3f colour) {
    CosmeticScope cosmetic;
    for (int i = 0; i < count; ++i) {
        // Fresh copies each time round, so every particle is jittered from the caller's colour.
        Vec3f start = colour, target = colour;
        jitter_colours(start, target);
        // Moves a draw from 0 to twice the spread so that it centres on zero: a spread of 10 gives
        // -10 to 10.
        int dx = irand(0, 2 * spread) - spread;
        int dy = irand(0, 2 * spread) - spread;
        auto p = generate(lifetime, true, scale, scale + 1);
        p->x = static_cast<int>(dx + at.x);
        p->y = static_cast<int>(dy + at.y);
        p->colour = start;
        p->target_colour = target;
        p->target_scale = 0.01f;
        p->z = -99;  // below the ships
        p->init(level);
        if (level) level->particles.push_back(p);
    }
}

void Particle::generate_circle(const std::shared_ptr<Ship>& ship, const std::shared_ptr<Level>& level, int n,
                               float lifetime, float scale, Vec3f colour, Vec3f target_colour) {
    if (!ship || n <= 0) return;  // a negative count compared unsigned would never end
    CosmeticScope cosmetic;
    for (unsigned i = 0; i < static_cast<unsigned>(n); ++i) {
        Vec2f offset = ring_offset(n, static_cast<int>(i));
        auto p = ring_member(colour, target_colour, lifetime, scale);
        p->ship = ship;
        p->offset = offset;
        // tick would set the same position, but init shows the sprite before the first tick.
        p->x = static_cast<int>(offset.x + ship->x);
        p->y = static_cast<int>(offset.y + ship->y);
        p->init(level);
        if (level) level->particles.push_back(p);
    }
}

// Makes a single place of the ring per call, around a fixed centre, so a caller can draw the ring
// step by step by moving index from 0 to n - 1.
void Particle::generate_animation(const std::shared_ptr<Level>& level, Vec2f centre, int n, int index, float lifetime,
                                  float scale, Vec3f colour, Vec3f target_colour) {
    if (n <= 0) return;
    CosmeticScope cosmetic;
    Vec2f offset = ring_offset(n, index);
    auto p = ring_member(colour, target_colour, lifetime, scale);
    p->x = static_cast<int>(centre.x + offset.x);
    p->y = static_cast<int>(centre.y + offset.y);
    p->init(level);
    if (level) level->particles.push_back(p);
}
