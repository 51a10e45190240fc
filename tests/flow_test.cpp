/*
 * Takes the game through waves, deaths, revives and daily runs and checks the state, the level's
 * counters and the HUD. The tests write level, run and player fields directly to set up a
 * situation, then trigger it by calling nextWave or a menu button's method, or by stepping frames.
 * The fields have to be set first, since the trigger acts on them. Some tests then start a second
 * run to see what carries over from the first.
 */
#include "engine/Label.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "game_fixture.h"
#include "meta/DailyKey.h"
#include "ui/ButtonManager.h"
#include "world/StringHash.h"

using Flow = GameFixture;

TEST_F(Flow, FirstWavePaysItsRewardButNoBonus) {
    play_with_player();
    node->run.wave_time = 1;
    node->nextWave(true);
    EXPECT_EQ(level->wave_id, 1);
    EXPECT_EQ(level->cash, 10);
    EXPECT_EQ(level->score, 30);
    EXPECT_EQ(level->waves, 4);
    EXPECT_EQ(node->hud.wave_label->getString(), "0001");
    // The label shows the stage length less the wave number, 4 - 1 = 3.
    EXPECT_EQ(node->hud.waves_left_label->getString(), "003");
}

// Speed, no survivors and no damage each earn a bonus. Wave 1 becomes 2, which pays 2 x 10 cash
// and 2 x 30 score, and the three bonuses then raise it to 5. The stage length grows from 4 to 7,
// so 7 - 5 leaves the same two waves as 4 - 2.
TEST_F(Flow, AQuickCleanUntouchedWavePaysThreeBonusesAndSkipsThreeWaves) {
    auto player = play_with_player();
    level->wave_id = 1;
    node->run.wave_start_hp = player->hp;
    level->spawned = level->kills = 6;
    node->run.wave_time = 4.0f;
    node->nextWave(true);
    EXPECT_EQ(level->wave_id, 5);
    EXPECT_EQ(level->waves, 7);  // the stage keeps its remaining length
    EXPECT_EQ(level->cash, 50);  // 20, then 10 per bonus
    EXPECT_EQ(level->score, 150);  // 60, then 30 per bonus
    EXPECT_EQ(level->kills, 0);
    EXPECT_EQ(level->wave_running, 1);
}

TEST_F(Flow, StageEndsWhenTheWaveNumberPassesTheStageLength) {
    auto player = play_with_player();
    player->hp = 50;  // hurt, slow and with survivors: no bonus
    node->run.wave_start_hp = 100;
    // Without bonuses the wave number goes up by one only, to 5, past a stage length of 4. The
    // waves left would be -1, so the label stops at 000.
    level->wave_id = 4;
    level->spawned = 3;
    node->run.wave_time = 30;
    node->nextWave(true);
    EXPECT_EQ(level->wave_id, 5);
    EXPECT_EQ(node->state(), STATE_STAGE_CLEAR);
    EXPECT_EQ(node->hud.status_label->getString(), "STAGE CLEAR");
    EXPECT_EQ(node->hud.waves_left_label->getString(), "000");
}

TEST_F(Flow, ReviveKeepsTheWaveAndClearsTheEnemiesOneAFrameThenAllAtOnce) {
    auto player = play_with_player();
    level->lives = 1;
    for (int i = 0; i < 40; ++i) level->ships.push_back(make_ship(20.0f + i * 10, 700, 1));
    player->hp = 0;
    player->active = 0;
    session.frames(1);
    EXPECT_EQ(node->state(), STATE_REVIVE);
    EXPECT_EQ(level->lives, 0);
    EXPECT_EQ(level->lives_used, 1);
    EXPECT_EQ(player->active, 1);
    EXPECT_EQ(player->hp, player->max_hp);
    EXPECT_EQ(level->wave_running, 1);
    EXPECT_EQ(node->hud.status_label->getString(), "CONTINUE");

    auto alive = [&] {
        int n = 0;
        for (auto& ship : level->ships) n += ship->active;
        return n;
    };
    session.frames(1);
    EXPECT_EQ(alive(), 39);
    // One ship goes per frame at first: 40, 39, then 34 after five more. The loop below runs until
    // the rest are cleared together as the state changes.
    session.frames(5);
    EXPECT_EQ(alive(), 34);
    while (node->state() == STATE_REVIVE) session.frames(1);
    EXPECT_EQ(node->state(), STATE_REVIVE_END);
    EXPECT_EQ(alive(), 0);
    // The flash lasts a single frame: 90 in STATE_REVIVE_END, 0 once play resumes.
    EXPECT_EQ(node->hud.flash_overlay->getOpacity(), 90);
    session.frames(1);
    EXPECT_EQ(node->state(), STATE_PLAYING);
    EXPECT_EQ(node->hud.flash_overlay->getOpacity(), 0);
}

TEST_F(Flow, DeathWithoutASpareLifeFadesToGameOver) {
    auto player = play_with_player();
    node->overlays.name = "ACE";  // a named player goes straight to the tables
    player->hp = 0;
    player->active = 0;
    session.frames(1);
    EXPECT_EQ(node->state(), STATE_DEATH_FADE);
    for (int i = 0; i < 20 && node->state() != STATE_GAME_OVER_DELAY; ++i) session.frames(1);
    EXPECT_EQ(node->state(), STATE_GAME_OVER_DELAY);
    EXPECT_EQ(node->hud.status_label->getString(), "GAME OVER");
    session.frames(160);
    EXPECT_EQ(node->state(), STATE_GAME_OVER);
}

TEST_F(Flow, TheFourthDailyAttemptWithOneKeyShowsTheDailyTableInstead) {
    node->run.day = "2026-12-23";
    node->run.daily_available = true;
    // Two attempts are already stored. The first press makes it three and uses up daily_available,
    // so the second press, the fourth attempt, gets the scores instead of a run.
    engine::settings().setInt(daily_attempts_key(node->run.day), 2);
    node->button_manager->daily_challenge();
    EXPECT_EQ(node->state(), STATE_HELP);  // every daily run opens with its explanation
    EXPECT_EQ(node->overlays.previous_state, STATE_PLAYING);
    EXPECT_NE(node->hud.panel->getTexture()->name().find("dailychallenge.png"), std::string::npos);
    EXPECT_TRUE(node->run.daily_mode);
    EXPECT_EQ(engine::settings().getInt(daily_attempts_key(node->run.day)), 3);
    EXPECT_FALSE(node->run.daily_available);
    EXPECT_GE(level->wave_id, 1000);

    node->change_state(STATE_MENU);
    node->button_manager->daily_challenge();
    EXPECT_EQ(node->state(), STATE_SCORES);
    EXPECT_EQ(node->scores.scores_online_mode, 2);
    EXPECT_EQ(node->scores.scores_mode, 0);
}

TEST_F(Flow, DailyRunsBuildTheSameShipForEveryone) {
    node->run.day = "2026-12-23";
    node->run.daily_available = true;
    node->button_manager->daily_challenge();
    auto first = level->player;
    ASSERT_TRUE(first);
    // each wave of a daily run is seeded from the day key and the wave number
    EXPECT_EQ(node->run.seed, static_cast<int>(string_hash("2026-12-23-999")));
    // A copy, so the comparison below does not depend on what happens to the first ship.
    auto colors = first->colors;
    node->change_state(STATE_MENU);
    // The first start cleared this flag, so it has to be set again to get a second run.
    node->run.daily_available = true;
    node->button_manager->daily_challenge();
    EXPECT_EQ(level->player->colors, colors);
    EXPECT_EQ(level->player->max_hp, first->max_hp);
}

TEST_F(Flow, AShopBoostLostWithTheShipDoesNotCarryIntoTheNextRun) {
    session.platform.settings->setInt("seen_tutorial", 1);
    node->overlays.name = "ACE";  // a named player goes straight to the tables
    node->button_manager->new_game();
    session.frames(10);
    level->add_special_powerup();  // bought in the shop, then the ship is lost during the stage
    level->player->hp = 0;
    level->player->die(true);
    for (int i = 0; i < 600 && node->state() != STATE_GAME_OVER; ++i) session.frames(1);
    ASSERT_EQ(node->state(), STATE_GAME_OVER);

    node->button_manager->new_game();
    session.frames(10);
    // Counted before the removal below. Had special_powerup stayed set from the lost ship,
    // remove_special_powerup would take mounts and slots from a ship that was never given the
    // boost.
    auto mounts = level->player->hardpoints.size();
    int slots = level->player->max_weapons;
    EXPECT_EQ(level->special_powerup, 0);
    level->remove_special_powerup();  // what the end of the new run's first stage does
    EXPECT_EQ(level->player->hardpoints.size(), mounts) << "the new ship's own mounts stay";
    EXPECT_EQ(level->player->max_weapons, slots);
}
