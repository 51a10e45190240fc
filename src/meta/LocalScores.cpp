#include "meta/LocalScores.h"

#include <json/json.h>

#include "engine/Log.h"
#include "world/JsonRead.h"

namespace local_scores {

std::vector<Score> read(const std::string& stored) {
    std::vector<Score> entries;
    Json::Value root;
    std::string errors;
    if (stored.empty()) return entries;  // no run finished yet: nothing to report
    if (!json_read::parse(stored, root, errors)) {
        engine::out() << "Failed to parse scores" << '\n' << errors << std::endl;
        return entries;
    }
    try {
        for (Json::ArrayIndex i = 0; i < root.size() && i < static_cast<Json::ArrayIndex>(kMaxRead); ++i) {
            const Json::Value& entry = root[i];
            entries.push_back({entry["name"].asString(), entry["score"].asInt(), entry["level"].asInt()});
        }
    } catch (const Json::Exception&) {
        // a hand-edited or foreign value: keep what was read before it
    }
    return entries;
}

std::string write(const std::vector<Score>& entries) {
    Json::Value table(Json::arrayValue);
    for (const Score& entry : entries) {
        Json::Value item(Json::objectValue);
        item["score"] = entry.score;
        item["level"] = entry.level;
        item["name"] = entry.name;
        table.append(item);
    }
    return Json::StyledWriter().write(table);
}

}  // namespace local_scores
