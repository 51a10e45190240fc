// The run in progress as one compact JSON document, and back. Only the counters and the
// player's ship are kept; score and cash go back to where the unfinished wave began.
#include <json/json.h>

#include <algorithm>

#include "engine/Log.h"
#include "ships/Ship.h"
#include "world/JsonRead.h"
#include "world/Level.h"
#include "world/SavedRun.h"

namespace {
constexpr int kMaxWaves = 1000000;  // wave numbers, stage lengths and lives
constexpr int kMaxAmount = 1000000000;  // score and cash
constexpr float kMaxMinutes = 1.0e7f;
}  // namespace

// The save document's layout; a document without "version" is of version 1, the first one.
constexpr int kSaveVersion = 1;

std::string Level::save(const SavedRun& run) {
    remove_special_powerup();
    particles.clear();
    bullets.clear();
    Json::Value document(Json::objectValue);
    document["wave_id"] = wave_id;
    document["waves"] = waves;
    document["score"] = std::min(score, run.wave_start_score);
    document["cash"] = std::min(cash, run.wave_start_cash);
    document["lives"] = lives;
    document["seed"] = run.seed;
    document["daily_mode"] = run.daily_mode ? 1 : 0;
    document["day"] = run.day;
    document["lives_used"] = lives_used;
    document["time_played"] = static_cast<double>(run.time_played);
    document["version"] = kSaveVersion;
    if (player) document["player"] = player->save();
    if (!run.offers.empty()) {
        Json::Value& offers = document["offers"] = Json::Value(Json::arrayValue);
        for (auto& offer : run.offers) offers.append(offer->save());
    }
    player.reset();
    return Json::FastWriter().write(document);
}

void Level::reload(const std::string& text, SavedRun& run) {
    Json::Value document;
    std::string errors;
    if (!json_read::parse(text, document, errors) || !document.isObject()) {
        engine::out() << "Failed to parse save data" << std::endl << errors << std::endl;
        return;
    }
    const char* where = "save";
    int version = document.isMember("version") ? json_read::integer(document, "version", where) : 1;
    if (version > kSaveVersion) {
        engine::log("save: the document is of version %d, this game reads up to version %d", version, kSaveVersion);
        return;
    }
    // counters held far beyond what play reaches, so that the game's sums never leave the int
    // range, and minutes held finite, so that the next save can be read back
    auto counter = [&](const char* key, int limit) {
        return std::clamp(json_read::integer(document, key, where), -limit, limit);
    };
    wave_id = std::max(0, counter("wave_id", kMaxWaves));
    waves = counter("waves", kMaxWaves);
    score = counter("score", kMaxAmount);
    run.daily_mode = json_read::integer(document, "daily_mode", where) != 0;
    run.day = json_read::text(document, "day", where);
    run.seed = json_read::integer(document, "seed", where);
    if (int stored = counter("lives", kMaxWaves)) lives = stored;
    if (int stored = counter("lives_used", kMaxWaves)) lives_used = stored;
    run.time_played = std::clamp(json_read::number(document, "time_played", where), 0.0f, kMaxMinutes);
    cash = counter("cash", kMaxAmount);
    if (!document["player"].isObject()) {
        engine::log("save: the document holds no player ship");
        return;
    }
    auto self = shared_from_this();
    player = Ship::reload(self, document["player"]);
    player->init(self, true);
    player->load(false);
    run.offers.clear();
    for (auto& offer : document["offers"]) {
        if (!offer.isObject()) continue;
        run.offers.push_back(Ship::reload(self, offer));
        run.offers.back()->load(false);
    }
}
