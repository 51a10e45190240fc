/*
 * Builds the fixed-width text rows of a score table, from a Score or from ready text, and the
 * scroll value that brings a row into view.
 */
#include "meta/ScoreRows.h"

#include <algorithm>

#include "app/StringFormat.h"

namespace score_rows {

// Left-pads with `fill` to `width`; longer text is kept whole.
static std::string pad(const std::string& text, size_t width, char fill) {
    if (text.size() >= width) return text;
    return std::string(width - text.size(), fill) + text;
}

std::string rank(int rank) { return string_format("%03d  ", rank); }

std::string row(const std::string& prefix, const std::string& name, const std::string& level,
                const std::string& score) {
    // The row must end in exactly two line breaks: append_rows() inserts its verified mark two
    // characters from the end.
    return prefix + pad(name, 5, ' ') + "  " + pad(level, 4, '0') + "  " + pad(score, 10, '0') + "\n\n";
}

std::string row(const std::string& prefix, const Score& entry) {
    return prefix + string_format("%5s  %04d  %010d\n\n", entry.name.c_str(), entry.level, entry.score);
}

std::string empty(int rank) { return row(score_rows::rank(rank), Score{"-", 0, 0}); }

// Rows 0 to 2 stay at 1; row 50 gives 1 - 48 * 0.01 = 0.52.
float scroll_to(int row) { return 1.0f - static_cast<float>(std::max(row - 2, 0)) * 0.01f; }

}  // namespace score_rows
