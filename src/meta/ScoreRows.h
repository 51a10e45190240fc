#pragma once
#include <string>

#include "meta/Score.h"

// The text rows every score table is made of: a prefix, the name right-aligned in 5, the level
// and the score zero-padded to 4 and 10, then an empty line.
namespace score_rows {

// What a marked row (the run just finished) shows instead of its rank.
inline const std::string kMarked = "***  ";
// What follows the score of an online row whose run the server re-played and verified.
inline const std::string kVerified = " +";

// "001  " for rank 1.
std::string rank(int rank);
// Level and score as text, as an online table gives them.
std::string row(const std::string& prefix, const std::string& name, const std::string& level, const std::string& score);
std::string row(const std::string& prefix, const Score& entry);
// "-" with level 0000 and score 0000000000.
std::string empty(int rank);
// The scroll value (1 top, 0 bottom) that shows the 0-based `row` with two rows above it.
float scroll_to(int row);

}  // namespace score_rows
