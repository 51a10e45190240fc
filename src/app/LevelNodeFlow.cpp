// Waves, stages, the end of a life or of the run.
#include "engine/Clock.h"

#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "formations/Wave.h"
#include "fx/Audio.h"
#include "fx/Particle.h"
#include "meta/AdmobHelper.h"
#include "meta/DailyKey.h"
#include "ships/Ship.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"
#include "world/DRandom.h"
#include "world/Level.h"
#include "world/StringHash.h"

// Carries a run from wave to wave and decides what follows when a wave, a stage or a life ends.
// nextWave is the hub: it seeds the random generator, pays for the wave just over, resets the
// wave's counters, then generates a wave or hands over to finish, which picks the next state from
// hit points and lives. A wave_id below 1 marks a fresh run, which first gets its day counters,
// music and help page. The gap between wave_id and waves is what remains of the stage.
void LevelNode::start_run_duties() {
    auto& settings = engine::settings();
    run.watches = settings.getInt("watches", 0);
    if (settings.getString("day", "") != run.day) {
        run.watches = 0;
        settings.setString("day", run.day);
        settings.flush();
    }
    engine::out() << "Watches: " << run.watches << std::endl;
    if (run.daily_mode) {
        level->wave_id += 999;
        level->waves += 999;
        int attempts = settings.getInt(daily_attempts_key(run.day), 0) + 1;
        settings.setInt(daily_attempts_key(run.day), attempts);
        settings.flush();
        // The count includes the run now starting: with 2 stored, attempts becomes 3 and the offer
        // ends.
        if (attempts > 2) run.daily_available = false;  // three attempts per day key
    }
    run.time_played = 0;
    // At volume 0 the flag stays unset, so a later run can still start the music.
    if (!run.music_started && overlays.volume != 0) {
        audio->playBgm(false);
        run.music_started = 1;
    }
    if (settings.getInt("seen_tutorial", 0) == 0 || run.daily_mode) {
        show_help();
        if (run.daily_mode) {
            hud.panel->setTexture("dailychallenge.png");
        } else {
            hud.panel->setTexture("quickhelp.png");
            settings.setInt("seen_tutorial", 1);
            settings.flush();
        }
        buttons.push_back(button_manager->continue_button(48));
    }
}

// A daily wave's seed comes from the day and wave number alone, so it repeats on each attempt.
// nextWave calls this before the rewards raise wave_id, so the number hashed is that of the wave
// just left.
void LevelNode::reseed_for_wave() {
    if (!run.daily_mode) {
        run.seed = static_cast<int>(engine::wallClockSeconds());
        if (scores.scores_online_mode == 2) scores.scores_online_mode = 0;
    } else {
        run.seed = static_cast<int>(string_hash(run.day + "-" + std::to_string(level->wave_id)));
    }
    engine::out() << "Seed: " << run.seed << std::endl;
    DRandom::getInstance()->seed(run.seed);
}

// A bonus also skips a wave number while keeping the stage's remaining length.
void LevelNode::pay_wave_rewards() {
    auto& l = *level;
    l.wave_id += 1;
    l.cash += l.wave_id * 10;
    l.score += l.wave_id * 30;
    // Integer division steps the bonus once per hundred waves: wave 250 gives 2 * 0.25 + 1 = 1.5.
    // Cut back to int, it moves wave_id by 1 until wave 400, where it reaches 2.
    float bonus = static_cast<float>(l.wave_id / 100) * 0.25f + 1.0f;
    if (!run.daily_mode && l.wave_id >= 2) {
        auto& player = l.player;
        bool untouched = player && (player->hp == player->max_hp || player->hp >= run.wave_start_hp);
        bool cleared = l.spawned <= l.kills;
        bool quick = run.wave_time <= 5.0f;
        // All three are judged before any is paid, but each payment raises wave_id for the next.
        // From wave 9, a bonus of 1.0 moves to 10 and pays (10 / 10 + 1) * 10 = 20 cash.
        for (bool earned : {untouched, cleared, quick}) {
            if (!earned) continue;
            l.wave_id = static_cast<int>(static_cast<float>(l.wave_id) + bonus);
            l.waves = static_cast<int>(static_cast<float>(l.waves) + bonus);
            l.cash =
                static_cast<int>(static_cast<float>(l.cash) + static_cast<float>((l.wave_id / 10 + 1) * 10) * bonus);
            l.score =
                static_cast<int>(static_cast<float>(l.score) + static_cast<float>((l.wave_id / 10 + 1) * 30) * bonus);
        }
    }
    if (run.daily_mode) {
        l.score += (l.wave_id / 10) * 100;
        l.waves += 1;  // a daily challenge has no stage end
    }
}

void LevelNode::nextWave(bool advance) {
    if (state() != STATE_PLAYING) return;
    run.ad_shown = false;
    run.waves_started += 1;
    run.needs_load = false;
    run.can_continue = true;
    if (level->wave_id < 1) start_run_duties();
    reseed_for_wave();
    level->wave_running = 0;
    level->cleanup(false);
    // Must precede the resets below: the bonuses read the finished wave's time, kills, spawned
    // count and starting hit points.
    if (advance) pay_wave_rewards();
    run.wave_time = 0;
    level->kills = 0;
    level->spawned = 0;
    run.wave_start_hp = level->player ? level->player->hp : 0;
    run.wave_start_score = level->score;
    run.wave_start_cash = level->cash;
    update_wave();
    if (level->player && level->player->active && level->wave_id <= level->waves) {
        level->wave = Wave::generate(level);
        level->wave->init(level);
        level->wave_running = 1;
    } else {
        level->remove_special_powerup();
        finish();
    }
}

void LevelNode::finish() {
    auto& player = level->player;
    // The death flash calls back here once it has run out, when the state is no longer
    // STATE_PLAYING.
    if (state() != STATE_PLAYING) {
        status_message("GAME OVER", 2.0f, 0.5f, 0.5f);
        state_timer = 0;
        change_state(STATE_GAME_OVER_DELAY);
    } else if (player && player->hp > 0) {
        status_message("STAGE CLEAR", 2.0f, 0.5f, 0.5f);
        state_timer = 0;
        change_state(STATE_STAGE_CLEAR);
    } else if (level->lives < 1) {
        change_state(STATE_DEATH_FADE);
    } else {
        level->wave_running = 1;
        level->lives = 0;
        level->lives_used += 1;
        if (player) {
            // Without this, step_play would find an inactive ship when play resumes and call
            // finish again, now with no life left.
            player->active = 1;
            player->hp = player->max_hp;
            Particle::generate_circle(player, level, 32, 0.25f, 3.0f, {43, 200, 200}, {1, 1, 1});
        }
        status_message("CONTINUE", 2.0f, 0.5f, 0.5f);
        change_state(STATE_REVIVE);
    }
}

void LevelNode::update_wave() {
    hud.wave_label->setString(string_format("%04d", level->wave_id));
    int left = level->waves - level->wave_id;
    if (left < 0) left = 0;
    // The label has three digits: 999 means that many or more, and is fixed for a daily run.
    if (left > 998 || run.daily_mode) left = 999;
    hud.waves_left_label->setString(string_format("%03d", left));
}

void LevelNode::restart_level() {
    hud.pause_icon->setTexture("pause-button.png");
    if (run.ad_shown && menu.display_advertising) {
        engine::out() << "Showing ad" << std::endl;
        AdmobHelper::hideAd();
    }
    run.time_played = 0;
    clear(false);
    level->restart();
    Level::ship_init(level);
    // nextWave returns at once outside STATE_PLAYING, so the state has to change first.
    change_state(STATE_PLAYING);
    nextWave(true);
    engine::settings().setInt("shop", 0);
}

// keep_widgets only spares the buttons their clear() call; both lists are emptied either way, so
// the touch handlers no longer find a kept button.
void LevelNode::clear(bool keep_widgets) {
    for (auto& node : screen_nodes)
        if (node) node->removeFromParent();
    if (!keep_widgets) {
        for (auto& button : buttons)
            if (button && !button->cleared) button->clear();
    }
    buttons.clear();
    screen_nodes.clear();
}
