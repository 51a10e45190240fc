/*
 * Keeps the values in memory, one per key, either an int or a string; setting a key replaces its
 * old value even when the type differs.
 */
#include "engine/Settings.h"

namespace engine {

int Settings::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // No conversion is tried: a key holding the string "5" gives the fallback here, not 5.
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : fallback;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : fallback;
}

void Settings::setInt(const std::string& key, int value) { values_[key] = value; }

void Settings::setString(const std::string& key, const std::string& value) { values_[key] = value; }

// Ignores the type, so it can be true for a key whose getInt() still returns the fallback.
bool Settings::has(const std::string& key) const { return values_.count(key) != 0; }

void Settings::remove(const std::string& key) { values_.erase(key); }

}  // namespace engine
