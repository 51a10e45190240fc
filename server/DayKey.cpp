/*
 * Converts between Unix seconds and UTC day text; dayStart checks the shape first and then formats
 * its result with dayKey again to find dates that do not exist.
 */
#include "server/DayKey.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace server {

std::string dayKey(std::int64_t unix_seconds) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm utc{};
    if (!gmtime_r(&t, &utc)) return "1970-01-01";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

// Looks at the form only: 2026-99-99 passes here and is turned down by dayStart.
bool looksLikeDayKey(const std::string& text) {
    if (text.size() != 10) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

std::optional<std::int64_t> dayStart(const std::string& text) {
    if (!looksLikeDayKey(text)) return std::nullopt;
    std::tm day{};
    // tm counts years from 1900 and months from 0: 2026-02-28 becomes 126, 1, 28.
    day.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    day.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    day.tm_mday = std::stoi(text.substr(8, 2));
    std::int64_t start = static_cast<std::int64_t>(timegm(&day));
    // timegm rolls 2026-02-30 over into March; a real date survives the round trip.
    if (dayKey(start) != text) return std::nullopt;
    return start;
}

}  // namespace server
