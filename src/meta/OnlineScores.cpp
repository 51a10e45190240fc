#include "meta/OnlineScores.h"

#include "engine/Utf8.h"
#include "meta/ScoreRows.h"

namespace online_scores {

// Level and score come as numbers or as text; both show as their decimal text, and any text
// is cut to a field's length so that no reply can make a row that stalls the layout.
static std::string as_text(const Json::Value& value) {
    if (value.isIntegral()) return std::to_string(value.asLargestInt());
    return engine::utf8::prefix(value.asString(), kMaxFieldLength);
}

void append_rows(const Json::Value& table, bool no_tail, const Score& run, std::string& rows, float& scroll) {
    for (int r = 0; r < kRows; ++r) {
        if (r >= static_cast<int>(table.size())) {
            rows += score_rows::empty(r + 1);
            continue;
        }
        const Json::Value& entry = table[static_cast<Json::ArrayIndex>(r)];
        bool own = entry["c"].asInt() != 0;
        if (own) {
            no_tail = true;
            scroll = score_rows::scroll_to(r);
        }
        if (r != kRows - 1 || no_tail) {
            std::string row = score_rows::row(own ? score_rows::kMarked : score_rows::rank(r + 1),
                                              as_text(entry["name"]), as_text(entry["level"]), as_text(entry["score"]));
            if (entry["v"].asInt() != 0) row.insert(row.size() - 2, score_rows::kVerified);
            rows += row;
        } else {
            rows += score_rows::row(score_rows::kMarked, run);
            scroll = 0.0f;
        }
    }
}

}  // namespace online_scores
