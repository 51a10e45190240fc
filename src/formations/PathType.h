/*
 * Plain data for one catalogue formation: its groups and when it may fly.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

class PathShip;

// One formation of "data/path.json".
class PathType {
public:
    int index = 0;
    // Must equal the wave's kind for the formation to be picked.
    int type = 0;
    // The lowest wave power that may pick it.
    int power = 0;
    std::vector<std::shared_ptr<PathShip>> ships;
    std::string name;
    std::string author;
};
