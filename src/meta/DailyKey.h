#pragma once
#include <string>

// Settings key counting the attempts at one daily challenge. The day text comes from the
// score server, so it is namespaced: a reply can never name (and overwrite) another setting.
inline std::string daily_attempts_key(const std::string& day) { return "daily:" + day; }
