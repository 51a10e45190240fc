#pragma once
#include <string>

#include <json/json.h>

#include "meta/Score.h"

// Turns the score server's tables into the rows the score screen shows.
namespace online_scores {

constexpr int kRows = 100;
// Characters kept of a name, level or score text from the server (its own names hold 16 bytes).
constexpr size_t kMaxFieldLength = 16;

// Appends the 100 rows of one online table to `rows`, moving `scroll` to the player's own
// entry. Without `no_tail` the last row is given to the run just finished (`run`). A row the
// server marks verified ("v") ends in score_rows::kVerified. Rows are
// appended one at a time, so a JSON error thrown part-way leaves the rows built before it.
void append_rows(const Json::Value& table, bool no_tail, const Score& run, std::string& rows, float& scroll);

}  // namespace online_scores
