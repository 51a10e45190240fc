#pragma once
#include <string>

#include <json/json.h>

#include "world/Vec3f.h"

// Lenient reads of data-file members: an absent member is 0 / "" without a word; a member of
// the wrong type is logged with its place ("weapons[3].upgrades[2]: 'cost' ...") and read as 0 / "".
namespace json_read {

int integer(const Json::Value& object, const char* key, const std::string& where);
float number(const Json::Value& object, const char* key, const std::string& where);
std::string text(const Json::Value& object, const char* key, const std::string& where);
// Three integer components; missing ones are 0.
Vec3f colour(const Json::Value& object, const char* key, const std::string& where);
// The member when it is an array, otherwise an empty array (logged unless absent).
const Json::Value& array(const Json::Value& object, const char* key, const std::string& where);

// Parses `text` strictly as JSON without comments; false and `errors` on failure.
bool parse(const std::string& text, Json::Value& root, std::string& errors);

}  // namespace json_read
