#pragma once
// The data catalogues as a Level parsed them. Play never changes them (one Level keeps them for
// every run of a session), so a process that launches many games can parse them once.
#include <memory>
#include <string>
#include <vector>

class WeaponType;
class PathType;

struct Catalogues {
    std::vector<std::shared_ptr<WeaponType>> weapon_types;
    std::vector<std::shared_ptr<PathType>> path_types;
    int path_type_count = 0;
    int weapon_type_count = 0;
    std::vector<std::string> ship_names;
};
