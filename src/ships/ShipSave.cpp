// The ship object of the save document and of a score submission.
#include <json/json.h>

#include "ships/Ship.h"
#include "ships/ShipFields.h"

static void write_fields(const Ship& ship, std::span<const ShipField> fields, Json::Value& object) {
    for (const ShipField& field : fields)
        if (field.write) field.write(ship, object[field.key]);
}

// A wave clone is only named by its template; any other ship carries its whole design.
Json::Value Ship::save() const {
    Json::Value object(Json::objectValue);
    if (clone_of != 0)
        object["clone_of"] = clone_of;
    else
        write_fields(*this, ship_design_fields(), object);
    write_fields(*this, ship_common_fields(), object);
    return object;
}
