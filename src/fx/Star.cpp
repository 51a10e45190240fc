/*
 * Gives one backdrop star its tint and size, then drifts it with its layer and brings it back at
 * the top in a new random column when it leaves the bottom.
 */
#include "fx/Star.h"

#include "engine/Sprite.h"
#include "fx/Starlayer.h"
#include "fx/Starmap.h"
#include "world/DRandom.h"
#include "world/Level.h"

Star::~Star() {
    if (sprite) sprite->removeFromParent();
}

// Takes one to three random values depending on the outcome, so reordering the tests shifts every
// later draw from the same generator.
static engine::Color3B star_tint() {
    auto random = DRandom::getInstance();
    if (random->getIRand(0, 5) < 4) return {255, 255, 255};
    if (random->getIRand(0, 3) == 0) return {225, 255, 225};
    return random->getIRand(0, 2) != 0 ? engine::Color3B{255, 225, 225} : engine::Color3B{225, 225, 255};
}

void Star::init(const std::shared_ptr<Starlayer>& layer) {
    starlayer = layer;
    sprite = engine::Sprite::create("sprites.png", engine::Rect{296, 72, 8, 8});
    if (auto texture = sprite->getTexture()) texture->setAliasTexParameters();
    // Speed 1 gives scale 0.1 and speed 2 gives 0.2, so faster stars look nearer.
    sprite->setScale(static_cast<float>(layer->speed * 0.1));
    sprite->setColor(star_tint());
    sprite->setOpacity(150);
    auto map = layer->starmap.lock();
    if (map && map->level && map->level->layer()) map->level->layer()->addChild(sprite, -999);
}

void Star::tick(float dt) {
    auto layer = starlayer.lock();
    if (!layer) return;
    // Comes to 100 units a second per unit of layer speed.
    if (layer->direction.x != 0) position.x += layer->direction.x * 6000 * layer->speed / 60 * dt;
    if (layer->direction.y != 0) {
        float step = layer->direction.y * 6000 * layer->speed / 60 * dt;
        if (step == 0) step = 1;  // a frozen frame (dt 0) still nudges the stars
        position.y += step;
    }
    if (position.y <= 0) {
        // Adding rather than assigning keeps the overshoot: -2 becomes 808.
        position.y += 810;
        position.x = static_cast<float>(DRandom::getInstance()->getIRand(0, 480));
    }
    if (sprite) sprite->setPosition(position);
}
