// The run in progress as one compact JSON document, and back. Only the counters and the
// player's ship are kept; score and cash go back to where the unfinished wave began.
#include <json/json.h>

#include <algorithm>

#include "app/LevelNode.h"
#include "engine/Log.h"
#include "ships/Ship.h"
#include "world/JsonRead.h"
#include "world/Level.h"

namespace {
constexpr int kMaxWaves = 1000000;  // wave numbers, stage lengths and lives
constexpr int kMaxAmount = 1000000000;  // score and cash
constexpr float kMaxMinutes = 1.0e7f;
}  // namespace

std::string Level::save() {
    remove_special_powerup();
    particles.clear();
    bullets.clear();
    Json::Value document(Json::objectValue);
    document["wave_id"] = wave_id;
    document["waves"] = waves;
    document["score"] = node ? std::min(score, node->wave_start_score) : score;
    document["cash"] = node ? std::min(cash, node->wave_start_cash) : cash;
    document["lives"] = lives;
    document["seed"] = node ? node->seed : 0;
    document["daily_mode"] = node && node->daily_mode ? 1 : 0;
    document["day"] = node ? node->day : "";
    document["lives_used"] = lives_used;
    document["time_played"] = static_cast<double>(node ? node->time_played : 0.0f);
    if (player) document["player"] = player->save();
    player.reset();
    return Json::FastWriter().write(document);
}

void Level::reload(const std::string& text) {
    Json::Value document;
    std::string errors;
    if (!json_read::parse(text, document, errors) || !document.isObject()) {
        engine::out() << "Failed to parse save data" << std::endl << errors << std::endl;
        return;
    }
    const char* where = "save";
    // counters held far beyond what play reaches, so that the game's sums never leave the int
    // range, and minutes held finite, so that the next save can be read back
    auto counter = [&](const char* key, int limit) {
        return std::clamp(json_read::integer(document, key, where), -limit, limit);
    };
    wave_id = std::max(0, counter("wave_id", kMaxWaves));
    waves = counter("waves", kMaxWaves);
    score = counter("score", kMaxAmount);
    if (node) {
        node->daily_mode = json_read::integer(document, "daily_mode", where) != 0;
        node->day = json_read::text(document, "day", where);
        node->seed = json_read::integer(document, "seed", where);
    }
    if (int stored = counter("lives", kMaxWaves)) lives = stored;
    if (int stored = counter("lives_used", kMaxWaves)) lives_used = stored;
    if (node) node->time_played = std::clamp(json_read::number(document, "time_played", where), 0.0f, kMaxMinutes);
    cash = counter("cash", kMaxAmount);
    if (!document["player"].isObject()) {
        engine::log("save: the document holds no player ship");
        return;
    }
    auto self = shared_from_this();
    player = Ship::reload(self, document["player"]);
    player->init(self, true);
    player->load(false);
}
