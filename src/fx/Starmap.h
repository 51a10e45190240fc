#pragma once
#include <list>
#include <memory>

class Level;
class Starlayer;

// The backdrop: layers of small tinted stars drifting down at two speeds.
class Starmap : public std::enable_shared_from_this<Starmap> {
public:
    int layer_count = 3;
    int stars_per_layer = 6;
    std::shared_ptr<Level> level;
    std::list<std::shared_ptr<Starlayer>> layers;

    void init(const std::shared_ptr<Level>& level);
    void tick(float dt);
};
