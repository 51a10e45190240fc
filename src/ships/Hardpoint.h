#pragma once
#include <memory>

class Ship;
class Weapon;

// A weapon mount at a fixed offset from the ship's centre (x right, y up, unrotated frame).
class Hardpoint {
public:
    int x = 0, y = 0;
    int weapon_id = 0;
    int angle = 0;
    std::weak_ptr<Ship> ship;
    std::shared_ptr<Weapon> weapon;

    void load(int id);
    std::shared_ptr<Hardpoint> clone();
    void tick(float dt);
    void fire();
};
