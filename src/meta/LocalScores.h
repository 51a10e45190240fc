#pragma once
#include <string>
#include <vector>

#include "meta/Score.h"

// The local table as the settings store keeps it: a JSON array of {"level", "name", "score"},
// with "replay" (the kept replay's file name) on the rows recorded since runs were kept.
namespace local_scores {

// At most this many stored entries are read back (the run just finished makes one more).
constexpr int kMaxRead = 101;

// The stored entries, in stored order. Text that does not parse prints "Failed to parse
// scores" with the parser's messages and gives none; a malformed entry ends the reading.
std::vector<Score> read(const std::string& stored);
// Every entry, in the indented multi-line style.
std::string write(const std::vector<Score>& entries);
// Whether a stored replay name is a plain file name of the replays folder: the settings file
// can be edited, so a name that climbs out of the folder is never opened.
bool safe_replay_name(const std::string& name);

}  // namespace local_scores
