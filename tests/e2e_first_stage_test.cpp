// A player's first session, start to finish, on the headless game.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Clock.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "main/SimBot.h"
#include "ships/Ship.h"
#include "support/Session.h"
#include "world/Level.h"

namespace {

struct FirstSession : ::testing::Test {
    support::Session session;
    GameApplication app;
    LevelNode* node = nullptr;
    long long frame = 0;

    void SetUp() override {
        engine::setWallClock([this] { return static_cast<int64_t>(1700000000 + frame / 60); });
        ASSERT_TRUE(session.launch(app));
        node = app.level->node;
    }
    void TearDown() override { engine::setWallClock(nullptr); }

    void step() {
        session.frames(1);
        ++frame;
        expect_hud_matches_the_level();
    }

    // What the heads-up display shows must be what the world holds, every frame.
    void expect_hud_matches_the_level() {
        Level& level = *app.level;
        if (node->state != STATE_PLAYING) return;
        ASSERT_EQ(node->score_label->getString(), string_format("%010d\n$%09d", level.score, level.cash));
        ASSERT_EQ(node->wave_label->getString(), string_format("%04d", level.wave_id));
        ASSERT_EQ(node->waves_left_label->getString(), string_format("%03d", std::max(0, level.waves - level.wave_id)));
        if (level.player && level.player->max_hp > 0) {
            int percent = static_cast<int>(static_cast<float>(level.player->hp * 100) /
                                           static_cast<float>(level.player->max_hp * 100) * 100.0f);
            ASSERT_EQ(node->health_icon->getTextureRect().height, 8.0f * std::max(0, percent));
        }
    }

    void start_new_game() {
        ASSERT_EQ(node->state, STATE_MENU);
        session.tap(240, 445);  // NEW GAME
        ASSERT_EQ(node->state, STATE_HELP) << "the very first run opens the quick help";
        EXPECT_NE(node->panel->getTexture()->name().find("quickhelp.png"), std::string::npos);
        session.tap(240, 48);  // its Continue
        ASSERT_EQ(node->state, STATE_PLAYING);
        EXPECT_EQ(node->status_label->getString(), "GO");
    }
};

}  // namespace

TEST_F(FirstSession, NewGameThroughTheFourWavesOfTheFirstStage) {
    start_new_game();
    SimBot bot(session.platform, *app.level);
    for (int i = 0; i < 60 * 60 * 10 && node->state != STATE_STAGE_CLEAR; ++i) {
        ASSERT_NE(node->state, STATE_DEATH_FADE) << "the bot died at wave " << app.level->wave_id;
        bot.act();
        step();
    }
    bot.release();
    ASSERT_EQ(node->state, STATE_STAGE_CLEAR);
    EXPECT_EQ(node->status_label->getString(), "STAGE CLEAR");
    EXPECT_GT(app.level->wave_id, app.level->waves);
    EXPECT_GT(app.level->score, 0);
}

TEST_F(FirstSession, AShipThatTakesEveryHitReachesGameOver) {
    start_new_game();
    for (int i = 0; i < 60 * 60 * 5 && node->state != STATE_GAME_OVER_DELAY; ++i) {
        // fly straight into the first enemy in sight, and stay on it
        auto& player = app.level->player;
        for (auto& enemy : app.level->ships)
            if (player && enemy->active && enemy->y < 800) {
                player->x = enemy->x;
                player->y = enemy->y;
                break;
            }
        step();
    }
    ASSERT_EQ(node->state, STATE_GAME_OVER_DELAY);
    EXPECT_EQ(node->status_label->getString(), "GAME OVER");
    for (int i = 0; i < 200; ++i) step();
    EXPECT_EQ(node->state, STATE_GAME_OVER);
}
