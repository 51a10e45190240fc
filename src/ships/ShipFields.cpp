// Each member of the saved ship: its key, how it is written and how it is read back. The
// document comes from the settings file, so whatever it holds must give a ship the game can
// draw and fly.
#include "ships/ShipFields.h"

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/Log.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "world/JsonRead.h"
#include "world/Level.h"

namespace {

const char* kWhere = "save.player";

int member_int(const Json::Value& object, const char* key) { return json_read::integer(object, key, kWhere); }

template <int Ship::*member>
void write_int(const Ship& ship, Json::Value& value) {
    value = ship.*member;
}

template <int Ship::*member>
void read_int(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key) {
    (*ship).*member = member_int(object, key);
}

template <int Ship::*member>
constexpr ShipField int_field(const char* key) {
    return {key, &write_int<member>, &read_int<member>};
}

// Far beyond what play reaches, and small enough that no sum or product the game makes of hit
// points or power (the health bar, repairs, the ship's value) leaves the int range.
constexpr int kMaxHitPoints = 1000000;
constexpr int kMaxPower = 1000000;

template <int Ship::*member, int low, int high>
void read_held_int(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key) {
    (*ship).*member = std::clamp(member_int(object, key), low, high);
}

template <int Ship::*member, int low, int high>
constexpr ShipField held_int_field(const char* key) {
    return {key, &write_int<member>, &read_held_int<member, low, high>};
}

// Ships are square, 32, 64 or 128 pixels; anything else would not fit the design grid.
void read_size(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key) {
    int size = member_int(object, key);
    if (size != 32 && size != 64 && size != 128) {
        engine::log("save: ship size %d is not one of 32, 64, 128; using 32", size);
        size = 32;
    }
    ship->size_x = ship->size_y = size;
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

void write_cells(const Ship& ship, Json::Value& cells) {
    cells = Json::Value(Json::arrayValue);
    for (const Rgba8& cell : ship.colors) {
        Json::Value channels(Json::arrayValue);
        for (int c : {cell.r, cell.g, cell.b, cell.a}) channels.append(c);
        cells.append(channels);
    }
    engine::out() << "Size: " << ship.colors.size() << std::endl;
}

void read_cells(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key) {
    const Json::Value& cells = json_read::array(object, key, kWhere);
    size_t count = static_cast<size_t>(ship->size_x / 4) * static_cast<size_t>(ship->size_y / 4);
    ship->colors.assign(count, Rgba8{});
    for (Json::ArrayIndex i = 0; i < cells.size() && i < count; ++i) {
        uint8_t c[4] = {0, 0, 0, 0};
        for (Json::ArrayIndex k = 0; k < 4; ++k)
            if (cells[i].isArray() && k < cells[i].size() && cells[i][k].isNumeric()) c[k] = channel(cells[i][k]);
        ship->colors[i] = {c[0], c[1], c[2], c[3]};
    }
    if (cells.size() != count) engine::log("save: %u design cells for a grid of %zu", cells.size(), count);
}

// [x, y, weapon id, upgrade level] per hardpoint, in mount order.
void write_mounts(const Ship& ship, Json::Value& mounts) {
    mounts = Json::Value(Json::arrayValue);
    for (const auto& hardpoint : ship.hardpoints) {
        Json::Value mount(Json::arrayValue);
        mount.append(hardpoint->x);
        mount.append(hardpoint->y);
        mount.append(hardpoint->weapon ? hardpoint->weapon->type_id : hardpoint->weapon_id);
        mount.append(hardpoint->weapon ? hardpoint->weapon->upgrade_level : 0);
        mounts.append(mount);
    }
}

void read_mounts(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key) {
    const Json::Value& mounts = json_read::array(object, key, kWhere);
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

void write_lives_used(const Ship& ship, Json::Value& value) { value = ship.level ? ship.level->lives_used : 0; }

void write_name(const Ship& ship, Json::Value& value) { value = ship.name; }

void read_name(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key) {
    ship->name = json_read::text(object, key, kWhere);
}

// Positions are written as reals and read back whole.
template <float Ship::*member>
void write_coordinate(const Ship& ship, Json::Value& value) {
    value = static_cast<double>(ship.*member);
}

// On the play field: bullets and sparks start from the ship.
template <float Ship::*member, int high>
void read_coordinate(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key) {
    (*ship).*member = static_cast<float>(std::clamp(member_int(object, key), 0, high));
}

const ShipField kDesign[] = {
    held_int_field<&Ship::power, 0, kMaxPower>("power"),
    {"size_x", &write_int<&Ship::size_x>, &read_size},
    {"size_y", &write_int<&Ship::size_y>, nullptr},  // square: size_x sets both
    int_field<&Ship::vx>("vx"),
    int_field<&Ship::vy>("vy"),
    int_field<&Ship::rotation>("rotation"),  // reals are truncated
    int_field<&Ship::value>("value"),
    held_int_field<&Ship::max_hp, 1, kMaxHitPoints>("max_hp"),
    held_int_field<&Ship::hp, 1, kMaxHitPoints>("hp"),  // a ship is saved alive
    int_field<&Ship::stagger>("stagger"),
    {"lives_used", &write_lives_used, nullptr},  // the run's own counter is read instead
    int_field<&Ship::speed>("speed"),
    int_field<&Ship::faction>("faction"),
    held_int_field<&Ship::tier, 0, 3>("tier"),  // the player's 0 to the bosses' 3
    int_field<&Ship::type>("type"),
    int_field<&Ship::path_id>("path_id"),
    int_field<&Ship::max_weapons>("max_weapons"),
    {"colors", &write_cells, &read_cells},
    {"weapons", &write_mounts, &read_mounts},
};

const ShipField kCommon[] = {
    {"id", &write_int<&Ship::id>, nullptr},
    {"point_index", &write_int<&Ship::point_index>, nullptr},
    {"activated", &write_int<&Ship::activated>, nullptr},
    {"active", &write_int<&Ship::active>, nullptr},
    {"x", &write_coordinate<&Ship::x>, &read_coordinate<&Ship::x, 480>},
    {"y", &write_coordinate<&Ship::y>, &read_coordinate<&Ship::y, 800>},
    {"name", &write_name, &read_name},
    {"path_id", nullptr, &read_int<&Ship::path_id>},  // read for a clone too, which is written without it
};

}  // namespace

std::span<const ShipField> ship_design_fields() { return kDesign; }
std::span<const ShipField> ship_common_fields() { return kCommon; }
