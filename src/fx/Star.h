/*
 * Ties a sprite to a position that moves with its layer; tick does nothing once that layer is
 * gone.
 */
#pragma once
#include <memory>

#include "world/Vec2f.h"

namespace engine {
class Sprite;
}

class Starlayer;

class Star {
public:
    Vec2f position;
    std::weak_ptr<Starlayer> starlayer;  // back reference: the layer owns its stars
    std::shared_ptr<engine::Sprite> sprite;

    Star() = default;
    ~Star();
    Star(const Star&) = delete;
    Star& operator=(const Star&) = delete;

    void init(const std::shared_ptr<Starlayer>& layer);
    void tick(float dt);
};
