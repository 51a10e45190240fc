#pragma once
// The daily challenge's key: one seeded run for everybody per UTC calendar day.
#include <cstdint>
#include <optional>
#include <string>

namespace server {

// "YYYY-MM-DD" of the UTC date at `unix_seconds`.
std::string dayKey(std::int64_t unix_seconds);

// True for text shaped like a day key (ten characters, digits and two dashes).
bool looksLikeDayKey(const std::string& text);

// Unix seconds of the start (00:00 UTC) of the day `text`, when it is a real calendar date.
std::optional<std::int64_t> dayStart(const std::string& text);

}  // namespace server
