// The run in progress as one compact JSON document, and back. Only the counters and the
// player's ship are kept; score and cash go back to where the unfinished wave began.
#include <json/json.h>

#include <algorithm>

#include "engine/Log.h"
#include "ships/Ship.h"
#include "world/JsonRead.h"
#include "world/Level.h"
#include "world/SavedRun.h"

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
    wave_id = json_read::integer(document, "wave_id", where);
    waves = json_read::integer(document, "waves", where);
    score = json_read::integer(document, "score", where);
    run.daily_mode = json_read::integer(document, "daily_mode", where) != 0;
    run.day = json_read::text(document, "day", where);
    run.seed = json_read::integer(document, "seed", where);
    if (int stored = json_read::integer(document, "lives", where)) lives = stored;
    if (int stored = json_read::integer(document, "lives_used", where)) lives_used = stored;
    run.time_played = json_read::number(document, "time_played", where);
    cash = json_read::integer(document, "cash", where);
    if (!document["player"].isObject()) {
        engine::log("save: the document holds no player ship");
        return;
    }
    auto self = shared_from_this();
    player = Ship::reload(self, document["player"]);
    player->init(self, true);
    player->load(false);
}
