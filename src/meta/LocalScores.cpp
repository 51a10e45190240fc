/*
 * Converts the stored score table between JSON text and Score rows. Reading is forgiving: a JSON
 * error met while converting a row ends the loop and keeps the rows before it. Replay names are
 * checked on the way in, while write() puts them out as they are.
 */
#include "meta/LocalScores.h"

#include <json/json.h>

#include <cctype>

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
            // A missing key reads as null, which converts to "" or 0; a value of an unconvertible
            // type throws before push_back(), so no half-read row is kept.
            Score score{entry["name"].asString(), entry["score"].asInt(), entry["level"].asInt(), ""};
            // older tables have no replay names; a foreign value is dropped, not trusted
            const Json::Value& replay = entry["replay"];
            if (replay.isString() && safe_replay_name(replay.asString())) score.replay = replay.asString();
            entries.push_back(score);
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
        if (!entry.replay.empty()) item["replay"] = entry.replay;
        table.append(item);
    }
    return Json::StyledWriter().write(table);
}

bool safe_replay_name(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    // Neither slash nor backslash passes, so the name cannot hold a folder. The cast matters
    // because isalnum() is undefined for negative char values.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    // At least one character must stand before the suffix, as in "a.hcr". The length test comes
    // first because compare() throws when its start lies past the end.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".hcr") == 0;
}

}  // namespace local_scores
