#pragma once
#include <memory>
#include <string>
#include <vector>

class WeaponUpgrade;

// A catalogue entry of "data/weapons.json"; index in Level::weapon_types is the weapon id.
class WeaponType {
public:
    int id = 0;
    std::string name;
    std::string full_name;
    std::string description;
    int aim = 0;
    int cost = 0;
    int power = 0;
    int max_upgrades = 0;
    std::vector<std::shared_ptr<WeaponUpgrade>> upgrades;
};
