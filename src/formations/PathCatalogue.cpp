/*
 * Turns a JSON array of formations into PathType objects, each holding its groups, each group
 * holding its waypoints. The readers pass down a "where" string that grows with the nesting, so a
 * mistake can be reported at its exact place. An entry that is not an object still yields a
 * default one, which keeps every later entry at its own array position.
 */
#include "formations/PathCatalogue.h"

#include <json/json.h>

#include <ostream>

#include "engine/Log.h"
#include "formations/PathPoint.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"
#include "world/JsonRead.h"
#include "world/Level.h"

namespace {

// "<file>[i].ships[j]", the place a logged mistake points at.
std::string at(const std::string& where, const char* member, Json::ArrayIndex i) {
    return where + "." + member + "[" + std::to_string(i) + "]";
}

std::shared_ptr<PathPoint> read_point(const Json::Value& entry, const std::string& where) {
    auto point = std::make_shared<PathPoint>();
    // Returning the default point, rather than none, keeps the waypoint numbering and leaves no
    // null in the path.
    if (!json_read::object(entry, where)) return point;
    point->point = json_read::pair(entry, "point", where);
    point->offset = json_read::pair(entry, "offset", where);
    point->delay = json_read::number(entry, "delay", where);
    point->fire = json_read::integer(entry, "fire", where);
    return point;
}

std::shared_ptr<PathShip> read_group(const Json::Value& entry, const std::string& where, int index) {
    auto group = std::make_shared<PathShip>();
    group->index = index;
    if (!json_read::object(entry, where)) return group;
    group->tier = json_read::integer(entry, "tier", where);
    group->type = json_read::integer(entry, "type", where);
    group->qty = json_read::integer(entry, "qty", where);
    group->repeat = json_read::integer(entry, "repeat", where);
    group->creation_delay = json_read::number(entry, "creation_delay", where);
    group->separation_delay = json_read::number(entry, "separation_delay", where);
    const Json::Value& points = json_read::array(entry, "path", where);
    // The place grows by one step here, for instance "data/path.json[2].ships[0].path[1]".
    for (Json::ArrayIndex i = 0; i < points.size(); ++i)
        group->path.push_back(read_point(points[i], at(where, "path", i)));
    return group;
}

std::shared_ptr<PathType> read_type(const Json::Value& entry, const std::string& where, int index) {
    auto type = std::make_shared<PathType>();
    // The index must equal the entry's position in the list, because Wave::make_path hands it to
    // Path::init, which looks the formation up again by it.
    type->index = index;
    if (json_read::object(entry, where)) {
        type->type = json_read::integer(entry, "type", where);
        type->power = json_read::integer(entry, "power", where);
        type->name = json_read::text(entry, "name", where);
        type->author = json_read::text(entry, "author", where);
        const Json::Value& groups = json_read::array(entry, "ships", where);
        for (Json::ArrayIndex i = 0; i < groups.size(); ++i)
            type->ships.push_back(read_group(groups[i], at(where, "ships", i), static_cast<int>(i)));
    }
    // Outside the object check, so a malformed entry gets a name too. The number counts from 1:
    // the entry at index 2 becomes "Unknown #3".
    if (type->name.empty()) type->name = "Unknown #" + std::to_string(index + 1);
    if (type->author.empty()) type->author = "Vask";
    return type;
}

}  // namespace

int load_path_catalogue(const std::string& name, std::vector<std::shared_ptr<PathType>>& types) {
    // Cleared before anything can fail, so each early return leaves an empty list to match its 0.
    types.clear();
    engine::log("Loading paths");
    std::string text = json_read::read_data_file(name);
    if (text.empty()) return 0;
    Json::Value root;
    std::string errors;
    if (!json_read::parse(text, root, errors)) {
        engine::out() << "Failed to parse paths data" << '\n' << errors << std::endl;
        return 0;
    }
    if (!root.isArray()) {
        engine::log("%s: not an array of formations", name.c_str());
        return 0;
    }

    int count = static_cast<int>(root.size());
    engine::log("Max paths: %i", count);
    for (int i = 0; i < count; ++i) {
        types.push_back(read_type(root[static_cast<Json::ArrayIndex>(i)], name + "[" + std::to_string(i) + "]", i));
    }
    return count;
}

// Sets both the list and its count; the count is the number of entries in the list.
void Level::load_paths() { path_type_count = load_path_catalogue("data/path.json", path_types); }
