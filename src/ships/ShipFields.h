#pragma once
// The members of a ship in the save document (and a score submission): one table that
// Ship::save writes and Ship::reload reads, so a new member is added in one place.
#include <memory>
#include <span>

namespace Json {
class Value;
}  // namespace Json

class Ship;

struct ShipField {
    const char* key;
    void (*write)(const Ship& ship, Json::Value& member);  // null: never written
    void (*read)(const std::shared_ptr<Ship>& ship, const Json::Value& object, const char* key);  // null: not read
};

// The full form of a ship of its own design, in reading order: the grid and the mounts come
// after the size they depend on.
std::span<const ShipField> ship_design_fields();
// The members of both forms, written and read after the design.
std::span<const ShipField> ship_common_fields();
