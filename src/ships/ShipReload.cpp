// A ship read back from the save document, in either of its two forms.
#include <json/json.h>

#include "engine/Log.h"
#include "formations/Path.h"
#include "formations/Wave.h"
#include "ships/Ship.h"
#include "ships/ShipFields.h"
#include "world/JsonRead.h"
#include "world/Level.h"

namespace {

// Rebuilds a wave clone from its template. An index outside the wave's list gives a default ship
// that has just its level set.
std::shared_ptr<Ship> template_copy(const std::shared_ptr<Level>& level, int index) {
    auto wave = level ? level->wave : nullptr;
    if (!wave || index < 0 || index >= static_cast<int>(wave->templates.size())) {
        engine::log("save: no wave template %d to rebuild a ship from", index);
        auto ship = std::make_shared<Ship>();
        ship->level = level;
        return ship;
    }
    // Passing -1 gives the copy its own image and sprite rather than marking it as drawn from a
    // template.
    auto ship = wave->templates[index]->clone(-1);
    ship->clone_of = ship->path_id = index;
    if (wave->path && index < static_cast<int>(wave->path->path_ships.size()))
        ship->path_ship = wave->path->path_ships[index];
    // clone() carries the template's point_index over, so it is reset here; the saved one is not
    // read back.
    ship->shots_fired = 0;
    ship->point_index = 0;
    return ship;
}

// Fields are read in table order, which matters because cells and mounts depend on the size read
// before them.
void read_fields(const std::shared_ptr<Ship>& ship, std::span<const ShipField> fields, const Json::Value& object) {
    for (const ShipField& field : fields)
        if (field.read) field.read(ship, object, field.key);
}

}  // namespace

std::shared_ptr<Ship> Ship::reload(const std::shared_ptr<Level>& level, const Json::Value& object) {
    int clone_of = json_read::integer(object, "clone_of", "save.player");
    std::shared_ptr<Ship> ship;
    if (clone_of != 0) {
        ship = template_copy(level, clone_of);
    } else {
        ship = std::make_shared<Ship>();
        ship->level = level;
        read_fields(ship, ship_design_fields(), object);
    }
    // Runs for both forms, and its path_id replaces the one template_copy() set.
    read_fields(ship, ship_common_fields(), object);
    // Needs the final size, cells and rotation, so it comes after all fields are read.
    Ship::fitout(ship);
    return ship;
}
