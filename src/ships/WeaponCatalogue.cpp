// Level::load_weapons: the weapon catalogue from "data/weapons.json".
#include <string>

#include "engine/Files.h"
#include "engine/Log.h"
#include "ships/BulletType.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "world/JsonRead.h"
#include "world/Level.h"

namespace {

using namespace json_read;

// Reads one bullet of an upgrade into a fresh BulletType. The where argument is the entry's path
// in the file, such as weapons[2].upgrades[0].bullets[1], and goes to the readers together with
// each key, so a new field should pass it on too.
std::shared_ptr<BulletType> read_bullet(const Json::Value& b, const std::string& where) {
    auto bullet = std::make_shared<BulletType>();
    bullet->angle = integer(b, "angle", where);
    bullet->angle_max = number(b, "angle_max", where);
    bullet->angle_min = number(b, "angle_min", where);
    bullet->lifetime = number(b, "lifetime", where);
    bullet->speed = integer(b, "speed", where);
    bullet->layer = integer(b, "layer", where);
    // the only two members that keep their default when the file says 0 or nothing
    if (int arc = integer(b, "arc", where)) bullet->arc = arc;
    if (float arc_delay = number(b, "arc_delay", where)) bullet->arc_delay = arc_delay;
    bullet->rotate = integer(b, "rotate", where);
    bullet->rotate_delay = number(b, "rotate_delay", where);
    bullet->track = integer(b, "track", where);
    bullet->track_frequency = number(b, "track_frequency", where);
    bullet->trail = integer(b, "trail", where);
    bullet->trail_frequency = number(b, "trail_frequency", where);
    bullet->trail_color = colour(b, "trail_color", where);
    bullet->trail_color_variation = colour(b, "trail_color_variation", where);
    bullet->trail_size_min = number(b, "trail_size_min", where);
    bullet->trail_size_max = number(b, "trail_size_max", where);
    bullet->explode = integer(b, "explode", where);
    bullet->explode_radius = integer(b, "explode_radius", where);
    bullet->explode_color = colour(b, "explode_color", where);
    bullet->explode_color_variation = colour(b, "explode_color_variation", where);
    bullet->damage = integer(b, "damage", where);
    bullet->file = text(b, "file", where);
    bullet->passthrough = integer(b, "passthrough", where);
    bullet->size_x = integer(b, "size_x", where);
    bullet->size_y = integer(b, "size_y", where);
    bullet->offset_x = integer(b, "offset_x", where);
    bullet->offset_y = integer(b, "offset_y", where);
    bullet->width = integer(b, "width", where);
    bullet->height = integer(b, "height", where);
    return bullet;
}

// Builds one upgrade level and, through read_bullet, the bullets of its shot. The index j is the
// position in the file's array; weapon_id serves only the message below.
std::shared_ptr<WeaponUpgrade> read_upgrade(const Json::Value& u, int weapon_id, int j, const std::string& where) {
    auto upgrade = std::make_shared<WeaponUpgrade>();
    upgrade->id = integer(u, "id", where);
    // A mismatch is reported but the entry is kept. The upgrade is stored by its position, so the
    // file's order decides its index, not the id it carries.
    if (upgrade->id != j)
        engine::out() << "Weapon upgrade data out of order (" << weapon_id << "): " << upgrade->id << " vs " << j
                      << std::endl;
    upgrade->cost = integer(u, "cost", where);
    upgrade->cooldown = number(u, "cooldown", where);
    // An empty bullets list is accepted: the loop does not run and the upgrade ends up with no
    // bullets.
    const Json::Value& bullets = array(u, "bullets", where);
    for (Json::ArrayIndex k = 0; k < bullets.size(); ++k)
        upgrade->bullets.push_back(read_bullet(bullets[k], where + ".bullets[" + std::to_string(k) + "]"));
    return upgrade;
}

// Builds one catalogue entry with all its upgrade levels; i is its position in the weapons array
// and starts the path used for the nested entries.
std::shared_ptr<WeaponType> read_weapon(const Json::Value& w, int i) {
    std::string where = "weapons[" + std::to_string(i) + "]";
    if (!w.isObject()) engine::log("%s is not an object", where.c_str());
    auto weapon = std::make_shared<WeaponType>();
    weapon->id = integer(w, "id", where);
    weapon->power = integer(w, "power", where);
    // Level::weapon_types is indexed by weapon id, which holds only while each id equals its
    // position. An entry with id 7 at position 5 is reported here and still stored at 5.
    if (weapon->id != i) engine::out() << "Weapons data out of order " << weapon->id << " vs " << i << std::endl;
    weapon->name = text(w, "name", where);
    weapon->full_name = text(w, "full_name", where);
    weapon->description = text(w, "description", where);
    // Taken from its own key and not from the length of the upgrades array read below; nothing
    // here compares the two, so an edit to the data must keep them in step.
    weapon->max_upgrades = integer(w, "max_upgrades", where);
    weapon->cost = integer(w, "cost", where);
    weapon->aim = integer(w, "aim", where);
    const Json::Value& upgrades = array(w, "upgrades", where);
    for (Json::ArrayIndex j = 0; j < upgrades.size(); ++j) {
        std::string at = where + ".upgrades[" + std::to_string(j) + "]";
        // Passes the id read from the file, not i, so an out-of-order message names the weapon as
        // the data does.
        weapon->upgrades.push_back(read_upgrade(upgrades[j], weapon->id, static_cast<int>(j), at));
    }
    return weapon;
}

}  // namespace

// Appends to weapon_types, so the list must be empty on entry for weapon i to land at index i.
// Every early return comes before the count and the list are touched.
void Level::load_weapons() {
    engine::log("Loading weapons");
    std::string text = json_read::read_data_file("data/weapons.json");
    if (text.empty()) return;
    engine::log("Loaded %s", text.c_str());
    engine::log("Parsing");
    Json::Value root;
    std::string errors;
    // The result is kept and tested later, so the "Parsed" line is logged after a failure as well;
    // the parser's own errors follow it.
    bool parsed = json_read::parse(text, root, errors);
    engine::log("Parsed");
    if (!parsed) {
        engine::out() << "Failed to parse weapons data" << std::endl << errors << std::endl;
        return;
    }
    const Json::Value& weapons = json_read::array(root, "weapons", "weapons.json");
    // Set before the loop from the array's length, so the count is already complete while the
    // entries are still being added.
    weapon_type_count = static_cast<int>(weapons.size());
    engine::out() << "Max weapons: " << weapon_type_count << std::endl;
    for (Json::ArrayIndex i = 0; i < weapons.size(); ++i)
        weapon_types.push_back(read_weapon(weapons[i], static_cast<int>(i)));
}
