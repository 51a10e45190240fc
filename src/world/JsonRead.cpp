/*
 * Turns parsed JSON into plain ints, floats, strings and small vectors, so that bad data costs a
 * log line and a zero value instead of a failed load. The typed readers look their key up through
 * member() and then convert what they find or complain. Whole numbers, alone or in arrays, go
 * through to_int(), so they share one set of rules. Text comes from read_data_file(), and parse()
 * makes the tree the readers walk.
 */
#include "world/JsonRead.h"

#include <climits>
#include <cmath>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace json_read {

namespace {

// A parent that is not an object counts as an absent key, because JsonCpp's lookup by name rejects
// such values. The null is static since callers get a reference.
const Json::Value& member(const Json::Value& object, const char* key) {
    static const Json::Value null_value;
    if (!object.isObject()) return null_value;
    return object[key];
}

void complain(const std::string& where, const char* key, const char* what) {
    engine::log("%s: '%s' %s", where.c_str(), key, what);
}

// Accepts true as 1, and cuts 7.9 to 7 and -7.9 to -7.
int to_int(const Json::Value& v, const std::string& where, const char* key) {
    if (v.isNull()) return 0;
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isInt()) return v.asInt();
    if (v.isNumeric()) {
        // integers given as reals are truncated; values past the int range are clamped
        double d = v.asDouble();
        // Tested before the cast, which is undefined for a double outside the int range:
        // 3000000000 is logged and gives INT_MAX.
        if (d >= static_cast<double>(INT_MAX)) {
            complain(where, key, "is out of range");
            return INT_MAX;
        }
        if (d <= static_cast<double>(INT_MIN)) {
            complain(where, key, "is out of range");
            return INT_MIN;
        }
        return static_cast<int>(d);
    }
    complain(where, key, "is not a number");
    return 0;
}

}  // namespace

int integer(const Json::Value& object, const char* key, const std::string& where) {
    return to_int(member(object, key), where, key);
}

float number(const Json::Value& object, const char* key, const std::string& where) {
    const Json::Value& v = member(object, key);
    if (v.isNull()) return 0;
    if (v.isNumeric() || v.isBool()) return v.asFloat();
    complain(where, key, "is not a number");
    return 0;
}

std::string text(const Json::Value& object, const char* key, const std::string& where) {
    const Json::Value& v = member(object, key);
    if (v.isNull()) return "";
    if (v.isString()) return v.asString();
    // Scalars are taken as text without a complaint: 12 reads as "12" and true as "true".
    if (v.isNumeric() || v.isBool()) return v.asString();
    complain(where, key, "is not a string");
    return "";
}

namespace {

// The first `n` components of an array of integers; missing ones stay 0.
bool components(const Json::Value& object, const char* key, const std::string& where, float* out, int n) {
    const Json::Value& v = member(object, key);
    if (v.isNull()) return false;
    if (!v.isArray()) {
        complain(where, key, "is not an array");
        return false;
    }
    // Stops at the shorter of the two lengths, so [255, 128] read as a colour gives 255, 128, 0
    // and a fourth element is ignored. An element of the wrong type is logged under the array's
    // key and becomes 0.
    for (Json::ArrayIndex i = 0; i < static_cast<Json::ArrayIndex>(n) && i < v.size(); ++i)
        out[i] = static_cast<float>(to_int(v[i], where, key));
    return true;
}

}  // namespace

Vec3f colour(const Json::Value& object, const char* key, const std::string& where) {
    float c[3] = {0, 0, 0};
    components(object, key, where, c, 3);
    return {c[0], c[1], c[2]};
}

Vec2f pair(const Json::Value& object, const char* key, const std::string& where) {
    float c[2] = {0, 0};
    components(object, key, where, c, 2);
    return {c[0], c[1]};
}

bool object(const Json::Value& value, const std::string& where) {
    if (value.isObject()) return true;
    engine::log("%s: not an object", where.c_str());
    return false;
}

const Json::Value& array(const Json::Value& object, const char* key, const std::string& where) {
    // Static, so the returned reference outlives the call.
    static const Json::Value empty_array(Json::arrayValue);
    const Json::Value& v = member(object, key);
    if (v.isArray()) return v;
    if (!v.isNull()) complain(where, key, "is not an array");
    return empty_array;
}

// `errors` is written on failure only; a successful parse leaves its old content.
bool parse(const std::string& text, Json::Value& root, std::string& errors) {
    Json::Reader reader;
    try {
        if (reader.parse(text, root, false)) return true;
    } catch (const Json::Exception& e) {  // thrown for nesting deeper than the reader allows
        errors = e.what();
        return false;
    }
    errors = reader.getFormattedErrorMessages();
    return false;
}

std::string read_data_file(const std::string& name) {
    auto& files = engine::files();
    std::string path = files.fullPathForFilename(name);
    engine::log("%s", name.c_str());
    engine::log("%s", path.c_str());
    std::string text = files.getStringFromFile(path);
    // An existing but empty file is logged here too, as the test sees only the text.
    if (text.empty()) engine::log("debug cannot read from file %s", path.c_str());
    return text;
}

}  // namespace json_read
