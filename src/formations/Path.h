#pragma once
#include <memory>
#include <vector>

class Level;
class PathShip;
class PathType;

// The formation being flown: spawning on each group's schedule, steering and firing.
class Path {
public:
    int type_index = 0;
    std::vector<float> spawn_timers;
    std::vector<int> spawned_counts;
    std::shared_ptr<Level> level;
    std::shared_ptr<PathType> path_type;
    std::vector<std::shared_ptr<PathShip>> path_ships;

    void init(const std::shared_ptr<Level>& level, int type_index);
    void merge(const std::shared_ptr<Path>& other);
    void generate_ships();
    void tick(float dt);
    bool finished() const;
};
