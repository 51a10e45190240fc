#pragma once
#include <memory>
#include <vector>

class BulletType;

// One upgrade level of a weapon: its price, its rhythm and the bullets of one shot.
class WeaponUpgrade {
public:
    int id = 0;
    int cost = 0;
    float cooldown = 1.0f;
    std::vector<std::shared_ptr<BulletType>> bullets;
};
