#pragma once
#include <memory>
#include <vector>

class PathPoint;

// One ship group of a formation and the waypoints it flies.
class PathShip {
public:
    int index = 0;
    int tier = 0;
    int type = 0;
    int qty = 0;
    int repeat = 0;
    float creation_delay = 0;
    float separation_delay = 0;
    std::vector<std::shared_ptr<PathPoint>> path;

    std::shared_ptr<PathPoint> point(int i) const;
    std::shared_ptr<PathPoint> next(int i) const { return point(i + 1); }
    std::shared_ptr<PathPoint> previous(int i) const { return point(i - 1); }
    std::shared_ptr<PathShip> clone() const;
};
