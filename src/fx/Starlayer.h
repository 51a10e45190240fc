/*
 * Groups stars that share one speed and direction; set the speed before init, as the stars take
 * their scale from it.
 */
#pragma once
#include <list>
#include <memory>

#include "world/Vec2f.h"

class Star;
class Starmap;

class Starlayer {
public:
    float speed = 1.0f;
    Vec2f direction;
    std::weak_ptr<Starmap> starmap;  // back reference: the map owns its layers
    std::list<std::shared_ptr<Star>> stars;

    void init(const std::shared_ptr<Starmap>& starmap, const std::shared_ptr<Starlayer>& self);
    void tick(float dt);
};
