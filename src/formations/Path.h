#pragma once
#include <memory>
#include <vector>

class Level;
class PathShip;
class PathType;
class Ship;
class Wave;

// The formation being flown: spawning on each group's schedule, steering and firing.
class Path {
public:
    int type_index = 0;
    std::vector<float> spawn_timers;
    std::vector<int> spawned_counts;
    std::shared_ptr<Level> level;
    std::shared_ptr<PathType> path_type;
    std::vector<std::shared_ptr<PathShip>> path_ships;
    // The wave that holds this path: its templates and textures are the ones released.
    std::weak_ptr<Wave> wave;

    void init(const std::shared_ptr<Level>& level, int type_index);
    void merge(const std::shared_ptr<Path>& other);
    void generate_ships();
    void tick(float dt);
    bool finished() const;

    // Seconds between an enemy's shots at wave `wave_id`.
    static float fire_interval(int wave_id);

private:
    int release_pass(Wave& wave, int active);
    void release(Wave& wave, int group);
    void fly(Ship& ship);
    void steer(Ship& ship);
    void arrive(Ship& ship);
};
