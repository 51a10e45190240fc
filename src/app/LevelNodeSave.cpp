// Save and continue: a run in progress is stored when the game is left and offered on the
// menu at the next start. The stored document is consumed by the first load.
#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "formations/Wave.h"
#include "fx/Audio.h"
#include "ships/Ship.h"
#include "world/DRandom.h"
#include "world/Level.h"
#include "world/SavedRun.h"

static SavedRun saved_run(const LevelNode& node) {
    SavedRun saved;
    saved.seed = node.run.seed;
    saved.daily_mode = node.run.daily_mode;
    saved.day = node.run.day;
    saved.time_played = node.run.time_played;
    saved.wave_start_score = node.run.wave_start_score;
    saved.wave_start_cash = node.run.wave_start_cash;
    return saved;
}

void LevelNode::save() {
    if (level->player) {
        level->remove_special_powerup();
        if (level->waves >= 0 && state() != STATE_GAME_OVER && level->player->hp >= 1) {
            auto& settings = engine::settings();
            std::string document = level->save(saved_run(*this));
            settings.setInt("can_continue", 1);
            settings.setString("save", document);
            if (audio) settings.setInt("track", audio->track_counter);
            settings.setInt("shop", state() == STATE_SHOP ? 1 : 0);
            settings.flush();
        }
    }
    engine::Director::instance().end();
}

void LevelNode::load() {
    auto& settings = engine::settings();
    std::string document = settings.getString("save", "");
    settings.setString("save", "{}");
    settings.setInt("can_continue", 0);
    settings.flush();
    int track = settings.getInt("track", 0);
    int in_shop = settings.getInt("shop", 0);
    hud.shown_lives = -1;
    SavedRun saved = saved_run(*this);
    level->reload(document, saved);
    run.seed = saved.seed;
    run.daily_mode = saved.daily_mode;
    run.day = saved.day;
    run.time_played = saved.time_played;
    // the resumed stage starts now: its progress bonus measures damage from here on, and the
    // day's video count goes on from what is stored (a resumed run skips the first-wave duties)
    if (level->player) run.stage_start_hp = level->player->hp;
    run.watches = settings.getString("day", "") == run.day ? settings.getInt("watches", 0) : 0;
    if (track != 0 && audio) {
        audio->track_counter = track + 4;  // playBgm steps on to the saved track
        run.music_started = 1;
        audio->playBgm(true);
    }
    level->wave = Wave::generate(level);
    level->wave->init(level);
    DRandom::getInstance()->seed(run.seed);
    nextWave(false);
    if (in_shop != 0) {
        change_state(STATE_SHOP);
        show_shop();
    }
}
