// The ship object of the save document and of a score submission.
#include <json/json.h>

#include "engine/Log.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "world/Level.h"

static Json::Value colour_cells(const std::vector<Rgba8>& colors) {
    Json::Value cells(Json::arrayValue);
    for (const Rgba8& cell : colors) {
        Json::Value channels(Json::arrayValue);
        for (int channel : {cell.r, cell.g, cell.b, cell.a}) channels.append(channel);
        cells.append(channels);
    }
    engine::out() << "Size: " << colors.size() << std::endl;
    return cells;
}

// [x, y, weapon id, upgrade level] per hardpoint, in mount order.
static Json::Value mounts(const Ship& ship) {
    Json::Value weapons(Json::arrayValue);
    for (const auto& hardpoint : ship.hardpoints) {
        Json::Value mount(Json::arrayValue);
        mount.append(hardpoint->x);
        mount.append(hardpoint->y);
        mount.append(hardpoint->weapon ? hardpoint->weapon->type_id : hardpoint->weapon_id);
        mount.append(hardpoint->weapon ? hardpoint->weapon->upgrade_level : 0);
        weapons.append(mount);
    }
    return weapons;
}

static void write_design(const Ship& ship, Json::Value& object) {
    object["colors"] = colour_cells(ship.colors);
    object["weapons"] = mounts(ship);
    object["power"] = ship.power;
    object["size_x"] = ship.size_x;
    object["size_y"] = ship.size_y;
    object["vx"] = ship.vx;
    object["vy"] = ship.vy;
    object["rotation"] = ship.rotation;
    object["value"] = ship.value;
    object["max_hp"] = ship.max_hp;
    object["hp"] = ship.hp;
    object["stagger"] = ship.stagger;
    object["lives_used"] = ship.level ? ship.level->lives_used : 0;
    object["speed"] = ship.speed;
    object["faction"] = ship.faction;
    object["tier"] = ship.tier;
    object["type"] = ship.type;
    object["path_id"] = ship.path_id;
    object["max_weapons"] = ship.max_weapons;
}

// A wave clone is only named by its template; any other ship carries its whole design.
Json::Value Ship::save() const {
    Json::Value object(Json::objectValue);
    if (clone_of != 0)
        object["clone_of"] = clone_of;
    else
        write_design(*this, object);
    object["id"] = id;
    object["point_index"] = point_index;
    object["activated"] = activated;
    object["active"] = active;
    object["name"] = name;
    object["x"] = static_cast<double>(x);
    object["y"] = static_cast<double>(y);
    return object;
}
