/*
 * Creates a mount's weapon from its id and passes ticks and shots on to it, doing nothing while
 * there is none.
 */
#include "ships/Hardpoint.h"

#include "ships/Weapon.h"

void Hardpoint::load(int id) {
    weapon_id = id;
    weapon = std::make_shared<Weapon>();
}

// The copy has its own weapon; its ship link stays empty.
std::shared_ptr<Hardpoint> Hardpoint::clone() {
    auto copy = std::make_shared<Hardpoint>();
    copy->load(weapon_id);
    if (weapon) copy->weapon->upgrade_level = weapon->upgrade_level;
    copy->angle = angle;
    copy->x = x;
    copy->y = y;
    return copy;
}

void Hardpoint::tick(float dt) {
    if (weapon) weapon->tick(dt);
}

void Hardpoint::fire() {
    if (weapon) weapon->fire();
}
