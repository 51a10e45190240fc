#pragma once
#include <string>

#include <json/json.h>

#include "world/Vec2f.h"
#include "world/Vec3f.h"

// Lenient reads of data-file members: an absent member is 0 / "" without a word; a member of
// the wrong type is logged with its place ("weapons[3].upgrades[2]: 'cost' ...") and read as 0 / "".
namespace json_read {

int integer(const Json::Value& object, const char* key, const std::string& where);
float number(const Json::Value& object, const char* key, const std::string& where);
std::string text(const Json::Value& object, const char* key, const std::string& where);
// Three integer components; missing ones are 0.
Vec3f colour(const Json::Value& object, const char* key, const std::string& where);
// Two integer components [x, y]; missing ones are 0.
Vec2f pair(const Json::Value& object, const char* key, const std::string& where);
// True for an object; anything else is logged as "<where>: not an object" and reads as empty.
bool object(const Json::Value& value, const std::string& where);
// The member when it is an array, otherwise an empty array (logged unless absent).
const Json::Value& array(const Json::Value& object, const char* key, const std::string& where);

// Parses `text` strictly as JSON without comments; false and `errors` on failure.
bool parse(const std::string& text, Json::Value& root, std::string& errors);

// Resolves a data file through the asset search paths, logs the name and the full path, and
// reads it whole; empty (with "debug cannot read from file %s" logged) when nothing was read.
std::string read_data_file(const std::string& name);

}  // namespace json_read
