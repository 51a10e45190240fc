#pragma once
// The daily challenge's key: one seeded run for everybody per UTC calendar day.
#include <cstdint>
#include <string>

namespace server {

// "YYYY-MM-DD" of the UTC date at `unix_seconds`.
std::string dayKey(std::int64_t unix_seconds);

// True for text shaped like a day key (ten characters, digits and two dashes).
bool looksLikeDayKey(const std::string& text);

}  // namespace server
