// Save and continue: a run in progress is stored when the game is left and offered on the
// menu at the next start. The stored document is consumed by the first load.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <variant>

#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Http.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "formations/Wave.h"
#include "fx/Audio.h"
#include "replay/Recorder.h"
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
    saved.between_stages = node.state() == STATE_SHOP;
    if (node.state() == STATE_SHOP) saved.offers = node.shop.offers;
    return saved;
}

// How long the app waits at its end for the finished run's submission to go out.
constexpr std::chrono::milliseconds kSubmitWait{3000};

void LevelNode::record_finished_run() {
    store_name();
    scores.scores_from_menu = false;
    retrieve_scores(true);  // the local table first, then the submission
    auto& http = engine::http();
    auto until = std::chrono::steady_clock::now() + kSubmitWait;
    if (!http.waitIdleFor(kSubmitWait)) {
        engine::log("scores: the run's submission was still going at exit");
        return;
    }
    // No frame follows to deliver the answer, and the answer is what sends the run's replay.
    engine::Director::instance().runPostedNow();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!scores.replay_uploads.empty() && !http.waitIdleFor(std::max(left, std::chrono::milliseconds(500))))
        engine::log("scores: the run's replay was still going at exit");
}

// Above the menu, the overlays and the red flash: a failed save is told on any screen.
constexpr int kOverEveryScreen = 1001;

static const char* const kSavedKeys[] = {"can_continue", "save", "track", "shop"};

// Puts the save's keys back as they were, so the store goes on matching the file on disk.
static void restore_saved_keys(engine::Settings& settings,
                               const std::map<std::string, engine::Settings::Value>& before) {
    for (const char* key : kSavedKeys) {
        auto it = before.find(key);
        if (it == before.end())
            settings.remove(key);
        else if (const int* value = std::get_if<int>(&it->second))
            settings.setInt(key, *value);
        else
            settings.setString(key, std::get<std::string>(it->second));
    }
}

void LevelNode::save() {
    if (recorder) recorder->finish(*this, replay::EndReason::Saved);
    if (at_name_prompt()) {
        // the run is over, so it is never saved; its score is recorded as if the name were entered
        record_finished_run();
    } else if (level->player) {
        if (level->waves >= 0 && state() != STATE_GAME_OVER && level->player->hp >= 1) {
            // the document notes a boost bought in the shop before the boost comes off
            auto& settings = engine::settings();
            auto before = settings.values();
            auto player = level->player;  // the run goes on when it cannot be stored
            bool boosted = level->special_powerup == 1;
            std::string document = level->save(saved_run(*this));
            settings.setInt("can_continue", 1);
            settings.setString("save", document);
            if (audio) settings.setInt("track", audio->track_counter);
            settings.setInt("shop", state() == STATE_SHOP ? 1 : 0);
            if (!settings.flush()) {
                // disk full or folder read-only: the old file stays, the player is told, the
                // game goes on (its frame loop too, when it was sent to the background) and
                // leaving can be tried again
                restore_saved_keys(settings, before);
                level->player = player;
                if (boosted) level->add_special_powerup();
                engine::Director::instance().startAnimation();
                hud.status_label->setLocalZOrder(kOverEveryScreen);
                status_message("SAVE FAILED", 3.0f, 0.5f, 0.25f);
                return;
            }
        } else {
            level->remove_special_powerup();
        }
    }
    engine::Director::instance().end();
}

void LevelNode::load() {
    auto& settings = engine::settings();
    std::string document = settings.getString("save", "");
    int track = settings.getInt("track", 0);
    int in_shop = settings.getInt("shop", 0);
    hud.shown_lives = -1;
    SavedRun saved = saved_run(*this);
    if (level->reload(document, saved) == Level::Reload::Newer) {
        // a newer game wrote it: it stays stored for that game, and the player is told why
        run.can_continue = false;
        show_menu();
        hud.message_label->setString("THIS SAVE IS FROM A NEWER VERSION: KEPT FOR IT");
        return;
    }
    // consumed once read: a run is continued only once per save
    settings.setString("save", "{}");
    settings.setInt("can_continue", 0);
    settings.flush();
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
        // the stage end above took nothing off: the boost is fitted again for the coming stage
        if (saved.boosted) level->add_special_powerup();
        shop.restored_offers = saved.offers;
        change_state(STATE_SHOP);
        show_shop();
    }
}
