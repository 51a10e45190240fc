// The three ways a run begins, and the continue action shared by the screens.
#include "engine/Clock.h"

#include "app/LevelNode.h"
#include "engine/Log.h"
#include "replay/Recorder.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ui/ButtonManager.h"
#include "world/DRandom.h"
#include "world/Level.h"
#include "world/StringHash.h"

// Mounts without a weapon are skipped, and each weapon found is upgraded the given number of
// times, one level per call.
static void upgrade_every_weapon(Ship& ship, int times) {
    for (auto& hardpoint : ship.hardpoints)
        if (hardpoint->weapon)
            for (int i = 0; i < times; ++i) hardpoint->weapon->upgrade();
}

void ButtonManager::new_game() {
    if (scene->recorder) scene->recorder->begin(*scene, replay::RunMode::NewGame);
    auto& level = scene->level;
    scene->change_state(STATE_PLAYING);
    scene->hide_menu();
    scene->run.daily_mode = false;
    scene->run.seed = static_cast<int>(engine::wallClockSeconds());
    // The seed has to be set before the ship is generated, because its roll from 1 to 3 comes from
    // this generator. Keeping the number in run.seed allows the same sequence to be started again.
    DRandom::getInstance()->seed(scene->run.seed);
    scene->status_message("GO", 2.0f, 0.5f, 0.5f);
    level->player = Ship::generate(10, level, 0, DRandom::getInstance()->getRand(1, 3));
    Level::ship_init(level);
    auto& player = level->player;
    level->lives = 0;
    // Lives were just set to 0, so -1 guarantees that the HUD's remembered value differs from the
    // real one.
    scene->hud.shown_lives = -1;
    // The maximum rises first so that the refill includes it: a ship built with 100 starts at 180
    // of 180. stage_start_hp is taken later and records the raised value.
    player->max_hp += 80;
    player->hp = player->max_hp;
    // Runs before the extra hardpoint is added, so this pass does not touch that mount.
    upgrade_every_weapon(*player, 1);
    Ship::add_hardpoint(player, -1, 0, 0, 0, true, false);
    scene->run.stage_start_hp = player->hp;
    scene->restart_level();
}

void ButtonManager::daily_challenge() {
    if (scene->recorder && scene->run.daily_available) scene->recorder->begin(*scene, replay::RunMode::Daily);
    auto& level = scene->level;
    scene->hide_menu();
    scene->clear(false);
    // Without a challenge the player is sent to the score screen, and the return comes before the
    // seed, the mode or the ship is changed. The recorder was not started either.
    if (!scene->run.daily_available) {
        scene->scores.scores_mode = 0;
        scene->scores.scores_online_mode = 2;
        scene->change_state(STATE_SCORES);
        scene->show_scores();
        return;
    }
    scene->change_state(STATE_PLAYING);
    scene->run.daily_mode = true;
    // Derived from the day alone, so every start on the same day uses the same seed and the same
    // rolls.
    scene->run.seed = static_cast<int>(string_hash(scene->run.day));
    engine::out() << "Seed: " << scene->run.seed << std::endl;
    auto random = DRandom::getInstance();
    random->seed(scene->run.seed);
    // This ship is in place while restart_level runs and is replaced right after it; only the
    // second one gets ship_init and the upgrades.
    level->player = Ship::generate(1100, level, 0, random->getRand(1, 3));
    scene->restart_level();
    // the same seed again gives the same ship, now built after the first wave's set-up
    random->seed(scene->run.seed);
    level->player = Ship::generate(1100, level, 0, random->getRand(1, 3));
    Level::ship_init(level);
    level->lives = 0;
    scene->hud.shown_lives = -1;
    scene->run.stage_start_hp = level->player->hp;
    upgrade_every_weapon(*level->player, 9);
}

void ButtonManager::handle_continue() {
    switch (scene->state()) {
    case STATE_SHOP:
        scene->shop.shop_mode = 0;
        // -1 stands for nothing chosen, since slots and types count from 0; without it the next
        // visit would open with the old selection.
        scene->shop.selected_slot = scene->shop.mounted_type = scene->shop.browsed_type = -1;
        scene->shop.preview_ship.reset();
        scene->hide_shop();
        break;
    case STATE_GAME_OVER:
    case STATE_SCORES:
        scene->hide_gameover();
        scene->clear(false);
        scene->show_menu();
        break;
    case STATE_ABOUT:
        scene->hide_about();
        scene->clear(false);
        scene->show_menu();
        break;
    case STATE_HELP:
        scene->hide_help();
        // The state is read again because hide_help may have changed it: when help closes back
        // into play, the menu must not appear over the game.
        if (scene->state() != STATE_PLAYING) scene->show_menu();
        break;
    case STATE_CONFIG:
        scene->hide_config();
        break;
    case STATE_PAUSED:
        scene->hide_pause();
        break;
    default:
        break;
    }
    // Reads the state after the switch, so the log shows where the press led, not where it was
    // made.
    engine::out() << scene->state() << " calls continue!" << std::endl;
}
