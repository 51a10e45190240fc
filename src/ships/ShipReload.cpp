// A ship read back from the save document. The document comes from the settings file, so
// whatever it holds must give a ship the game can draw and fly.
#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/Log.h"
#include "formations/Path.h"
#include "formations/Wave.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "world/JsonRead.h"
#include "world/Level.h"

namespace {

const char* kWhere = "save.player";

// Far beyond what play reaches, and small enough that no sum or product the game makes of hit
// points or power (the health bar, repairs, the ship's value) leaves the int range.
constexpr int kMaxHitPoints = 1000000;
constexpr int kMaxPower = 1000000;

int member_int(const Json::Value& object, const char* key) { return json_read::integer(object, key, kWhere); }

std::shared_ptr<Ship> template_copy(const std::shared_ptr<Level>& level, int index) {
    auto wave = level ? level->wave : nullptr;
    if (!wave || index < 0 || index >= static_cast<int>(wave->templates.size())) {
        engine::log("save: no wave template %d to rebuild a ship from", index);
        auto ship = std::make_shared<Ship>();
        ship->level = level;
        return ship;
    }
    auto ship = wave->templates[index]->clone(-1);
    ship->clone_of = ship->path_id = index;
    if (wave->path && index < static_cast<int>(wave->path->path_ships.size()))
        ship->path_ship = wave->path->path_ships[index];
    ship->shots_fired = 0;
    ship->point_index = 0;
    return ship;
}

// Ships are square, 32, 64 or 128 pixels; anything else would not fit the design grid.
int ship_size(int size) {
    if (size == 32 || size == 64 || size == 128) return size;
    engine::log("save: ship size %d is not one of 32, 64, 128; using 32", size);
    return 32;
}

// Every channel modulo 256, also for numbers past the 64-bit range (which the JSON library
// would refuse to convert with an exception).
uint8_t channel(const Json::Value& v) {
    if (v.isInt64()) return static_cast<uint8_t>(v.asInt64() & 0xff);
    if (v.isUInt64()) return static_cast<uint8_t>(v.asUInt64() & 0xff);
    double d = std::fmod(std::trunc(v.asDouble()), 256.0);
    if (!std::isfinite(d)) return 0;
    return static_cast<uint8_t>(d < 0 ? d + 256 : d);
}

// A whole number, truncated and held to the int range like every other member we read.
int whole(const Json::Value& v) {
    if (v.isInt()) return v.asInt();
    double d = v.asDouble();
    if (std::isnan(d)) return 0;
    return static_cast<int>(std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void read_grid(Ship& ship, const Json::Value& cells) {
    size_t count = static_cast<size_t>(ship.size_x / 4) * static_cast<size_t>(ship.size_y / 4);
    ship.colors.assign(count, Rgba8{});
    for (Json::ArrayIndex i = 0; i < cells.size() && i < count; ++i) {
        uint8_t c[4] = {0, 0, 0, 0};
        for (Json::ArrayIndex k = 0; k < 4; ++k)
            if (cells[i].isArray() && k < cells[i].size() && cells[i][k].isNumeric()) c[k] = channel(cells[i][k]);
        ship.colors[i] = {c[0], c[1], c[2], c[3]};
    }
    if (cells.size() != count) engine::log("save: %u design cells for a grid of %zu", cells.size(), count);
}

void read_weapons(const std::shared_ptr<Ship>& ship, const Json::Value& mounts) {
    for (Json::ArrayIndex i = 0; i < mounts.size(); ++i) {
        const Json::Value& m = mounts[i];
        auto component = [&m](Json::ArrayIndex k) {
            return m.isArray() && k < m.size() && m[k].isNumeric() ? whole(m[k]) : 0;
        };
        auto hardpoint = std::make_shared<Hardpoint>();
        // a mount sits on the hull: an offset beyond the ship would launch bullets from nowhere
        hardpoint->x = std::clamp(component(0), -ship->size_x, ship->size_x);
        hardpoint->y = std::clamp(component(1), -ship->size_y, ship->size_y);
        hardpoint->ship = ship;
        hardpoint->load(component(2));
        hardpoint->weapon->hardpoint = hardpoint;
        hardpoint->weapon->load(component(2), component(3));
        ship->hardpoints.push_back(hardpoint);
    }
}

std::shared_ptr<Ship> full_form(const std::shared_ptr<Level>& level, const Json::Value& object) {
    auto ship = std::make_shared<Ship>();
    ship->level = level;
    ship->power = std::clamp(member_int(object, "power"), 0, kMaxPower);
    ship->size_x = ship->size_y = ship_size(member_int(object, "size_x"));
    ship->vx = member_int(object, "vx");
    ship->vy = member_int(object, "vy");
    ship->rotation = member_int(object, "rotation");  // reals are truncated
    ship->value = member_int(object, "value");
    ship->max_hp = std::clamp(member_int(object, "max_hp"), 1, kMaxHitPoints);
    ship->hp = std::clamp(member_int(object, "hp"), 1, kMaxHitPoints);  // a ship is saved alive
    ship->stagger = member_int(object, "stagger");
    ship->speed = member_int(object, "speed");
    ship->faction = member_int(object, "faction");
    ship->tier = std::clamp(member_int(object, "tier"), 0, 3);  // the player's 0 to the bosses' 3
    ship->type = member_int(object, "type");
    ship->path_id = member_int(object, "path_id");
    ship->max_weapons = member_int(object, "max_weapons");
    read_grid(*ship, json_read::array(object, "colors", kWhere));
    read_weapons(ship, json_read::array(object, "weapons", kWhere));
    return ship;
}

}  // namespace

std::shared_ptr<Ship> Ship::reload(const std::shared_ptr<Level>& level, const Json::Value& object) {
    int clone_of = member_int(object, "clone_of");
    auto ship = clone_of != 0 ? template_copy(level, clone_of) : full_form(level, object);
    // on the play field: bullets and sparks start from the ship, at whole design units
    ship->x = static_cast<float>(std::clamp(member_int(object, "x"), 0, 480));
    ship->y = static_cast<float>(std::clamp(member_int(object, "y"), 0, 800));
    ship->name = json_read::text(object, "name", kWhere);
    ship->path_id = member_int(object, "path_id");
    Ship::fitout(ship);
    return ship;
}
