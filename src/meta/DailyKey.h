#pragma once
#include <cctype>
#include <string>

// Settings key counting the attempts at one daily challenge. The day text comes from the
// score server, so it is namespaced: a reply can never name (and overwrite) another setting.
inline std::string daily_attempts_key(const std::string& day) { return "daily:" + day; }

// A day key as the score server sends it, "YYYY-MM-DD" (or empty: no daily challenge). It
// becomes a settings key, a seed and a field of the submission, so nothing else is taken.
inline bool is_day_key(const std::string& day) {
    if (day.empty()) return true;
    if (day.size() != 10) return false;
    for (size_t i = 0; i < day.size(); ++i) {
        bool dash = i == 4 || i == 7;
        if (dash ? day[i] != '-' : !std::isdigit(static_cast<unsigned char>(day[i]))) return false;
    }
    return true;
}
