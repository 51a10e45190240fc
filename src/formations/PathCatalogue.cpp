#include "formations/PathCatalogue.h"

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <ostream>

#include "engine/Files.h"
#include "engine/Log.h"
#include "formations/PathPoint.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"
#include "world/Level.h"

namespace {

// Lenient reads: an absent member reads as 0, "" or an empty list; a member of the wrong kind
// is reported with its place in the file and read the same way.
class Entry {
public:
    Entry(const Json::Value& value, std::string where) : value_(value), where_(std::move(where)) {
        if (!value_.isObject()) engine::log("%s: not an object", where_.c_str());
    }

    const std::string& where() const { return where_; }

    int integer(const char* key) const {
        const Json::Value& v = member(key);
        if (v.isNull()) return 0;
        if (!v.isNumeric()) {
            wrong(key, "a number");
            return 0;
        }
        return to_int(v.asDouble());
    }

    float number(const char* key) const {
        const Json::Value& v = member(key);
        if (v.isNull()) return 0;
        if (!v.isNumeric()) {
            wrong(key, "a number");
            return 0;
        }
        return v.asFloat();
    }

    std::string text(const char* key) const {
        const Json::Value& v = member(key);
        if (v.isNull()) return "";
        if (!v.isString()) {
            wrong(key, "a string");
            return "";
        }
        return v.asString();
    }

    Vec2f pair(const char* key) const {
        const Json::Value& v = member(key);
        if (v.isNull()) return {};
        if (!v.isArray() || v.size() < 2 || !v[0].isNumeric() || !v[1].isNumeric()) {
            wrong(key, "a pair of numbers");
            return {};
        }
        return Vec2f(static_cast<float>(to_int(v[0].asDouble())), static_cast<float>(to_int(v[1].asDouble())));
    }

    const Json::Value& list(const char* key) const {
        const Json::Value& v = member(key);
        if (v.isNull() || v.isArray()) return v;
        wrong(key, "an array");
        return null_value();
    }

private:
    static const Json::Value& null_value() {
        static const Json::Value none;
        return none;
    }

    const Json::Value& member(const char* key) const {
        if (!value_.isObject()) return null_value();
        return value_[key];
    }

    void wrong(const char* key, const char* kind) const {
        engine::log("%s: '%s' is not %s", where_.c_str(), key, kind);
    }

    // Numbers far out of range saturate instead of overflowing.
    static int to_int(double d) {
        return static_cast<int>(std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    }

    const Json::Value& value_;
    std::string where_;
};

std::shared_ptr<PathPoint> read_point(const Entry& entry) {
    auto point = std::make_shared<PathPoint>();
    point->point = entry.pair("point");
    point->offset = entry.pair("offset");
    point->delay = entry.number("delay");
    point->fire = entry.integer("fire");
    return point;
}

std::shared_ptr<PathShip> read_group(const Entry& entry, int index) {
    auto group = std::make_shared<PathShip>();
    group->index = index;
    group->tier = entry.integer("tier");
    group->type = entry.integer("type");
    group->qty = entry.integer("qty");
    group->repeat = entry.integer("repeat");
    group->creation_delay = entry.number("creation_delay");
    group->separation_delay = entry.number("separation_delay");
    const Json::Value& points = entry.list("path");
    for (Json::ArrayIndex i = 0; i < points.size(); ++i)
        group->path.push_back(read_point(Entry(points[i], entry.where() + ".path[" + std::to_string(i) + "]")));
    return group;
}

std::shared_ptr<PathType> read_type(const Entry& entry, int index) {
    auto type = std::make_shared<PathType>();
    type->index = index;
    type->type = entry.integer("type");
    type->power = entry.integer("power");
    type->name = entry.text("name");
    if (type->name.empty()) type->name = "Unknown #" + std::to_string(index + 1);
    type->author = entry.text("author");
    if (type->author.empty()) type->author = "Vask";
    const Json::Value& groups = entry.list("ships");
    for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
        Entry group(groups[i], entry.where() + ".ships[" + std::to_string(i) + "]");
        type->ships.push_back(read_group(group, static_cast<int>(i)));
    }
    return type;
}

}  // namespace

int load_path_catalogue(const std::string& name, std::vector<std::shared_ptr<PathType>>& types) {
    types.clear();
    engine::log("Loading paths");
    std::string full = engine::FileUtils::instance().fullPathForFilename(name);
    engine::log("%s", name.c_str());
    engine::log("%s", full.c_str());
    std::string text = engine::FileUtils::instance().getStringFromFile(full);
    if (text.empty()) {
        engine::log("debug cannot read from file %s", full.c_str());
        return 0;
    }

    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(text, root, false)) {
        engine::out() << "Failed to parse paths data" << '\n' << reader.getFormattedErrorMessages() << std::endl;
        return 0;
    }
    if (!root.isArray()) {
        engine::log("%s: not an array of formations", name.c_str());
        return 0;
    }

    int count = static_cast<int>(root.size());
    engine::log("Max paths: %i", count);
    for (int i = 0; i < count; ++i) {
        Entry entry(root[static_cast<Json::ArrayIndex>(i)], name + "[" + std::to_string(i) + "]");
        types.push_back(read_type(entry, i));
    }
    return count;
}

void Level::load_paths() { path_type_count = load_path_catalogue("data/path.json", path_types); }
