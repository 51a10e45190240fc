#pragma once
#include <memory>
#include <vector>

namespace engine {
class Texture;
}

class Level;
class Path;
class PathType;
class Ship;

// One wave: a formation (sometimes two or three merged) flown by freshly designed enemies.
class Wave {
public:
    int power = 0;
    int running = 0;
    int kind = 0;
    std::shared_ptr<Level> level;
    std::shared_ptr<Path> path;
    std::vector<std::shared_ptr<Ship>> templates;
    std::vector<std::shared_ptr<engine::Texture>> textures;

    static std::shared_ptr<Wave> generate(const std::shared_ptr<Level>& level);
    void init(const std::shared_ptr<Level>& level);
    std::shared_ptr<PathType> pick_path(const std::shared_ptr<Level>& level);
    void tick(float dt);

    // True once the wave is done: every fixed-count group has sent its ships and no ship that
    // holds the wave open is still in play. A wave built without a formation is done at once.
    bool over() const;

private:
    static std::shared_ptr<Path> make_path(const std::shared_ptr<Level>& level, const PathType& type);
    void try_merge();
};
