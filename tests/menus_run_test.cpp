// The menus and overlays around a run: starting one, pausing it, leaving it for the menu and
// coming back, played through the headless game.
#include <gtest/gtest.h>

#include "engine/Label.h"
#include "engine/Platform.h"
#include "engine/Texture.h"
#include "ships/Ship.h"
#include "support/GameSession.h"

namespace {

constexpr Vec2f NEW_GAME{240, 445}, DAILY_CHALLENGE{240, 445}, MENU_CONTINUE{240, 512}, NEXT_PAGE{440, 444},
    PREVIOUS_PAGE{40, 444};
constexpr Vec2f PAUSE_SETTINGS{240, 278}, PAUSE_MENU{240, 400}, MENU_HELP{240, 356};
constexpr Vec2f CONTINUE_LOW{240, 48}, CONTINUE_HIGH{240, 128};

class RunMenus : public ::testing::Test {
protected:
    support::GameSession game;
    LevelNode& node = game.node();

    void SetUp() override { ASSERT_TRUE(game.launched); }
    void tap(Vec2f p) { game.session.tap(p.x, p.y); }
    void pause() { game.session.press(engine::KeyCode::Escape); }

    // A new game on a first launch, past the quick help that its first wave opens.
    void start_run() {
        tap(NEW_GAME);
        ASSERT_EQ(game.state(), STATE_HELP);
        tap(CONTINUE_LOW);
        ASSERT_EQ(game.state(), STATE_PLAYING);
    }
};

TEST_F(RunMenus, NewGameSaysGoAndTheFirstWaveOpensTheQuickHelpOnce) {
    tap(NEW_GAME);
    EXPECT_EQ(node.hud.status_label->getString(), "GO");
    EXPECT_EQ(game.state(), STATE_HELP);
    EXPECT_NE(game.panel().find("quickhelp.png"), std::string::npos);
    ASSERT_TRUE(node.level->player);
    EXPECT_EQ(node.hud.wave_label->getString(), "0001");

    tap(CONTINUE_LOW);
    EXPECT_EQ(game.state(), STATE_PLAYING);
    EXPECT_NE(game.panel().find("empty.png"), std::string::npos);
    EXPECT_TRUE(node.buttons.empty());
    EXPECT_EQ(node.hud.score_label->getOpacity(), 255);
    EXPECT_EQ(game.session.platform.settings->getInt("seen_tutorial"), 1);
    game.session.frames(30);
    EXPECT_TRUE(node.level->player->active);

    pause();
    tap(PAUSE_MENU);
    tap(NEW_GAME);  // the quick help has been seen
    EXPECT_EQ(game.state(), STATE_PLAYING);
    EXPECT_EQ(node.hud.status_label->getString(), "GO");
}

TEST_F(RunMenus, DailyChallengeExplainsItselfAndStartsOnContinue) {
    node.run.daily_available = true;  // the server's configuration named a day
    node.run.day = "2026-12-23";
    tap(PREVIOUS_PAGE);
    ASSERT_EQ(node.menu.menu_page, 2);
    tap(DAILY_CHALLENGE);
    EXPECT_EQ(game.state(), STATE_HELP);
    EXPECT_NE(game.panel().find("dailychallenge.png"), std::string::npos);
    EXPECT_EQ(node.hud.wave_label->getString(), "1000");

    tap(CONTINUE_LOW);
    EXPECT_EQ(game.state(), STATE_PLAYING);
    EXPECT_EQ(node.hud.status_label->getString(), "CHALLENGE START");
    EXPECT_EQ(node.scores.scores_mode, 0);
    EXPECT_EQ(node.scores.scores_online_mode, 2);
}

TEST_F(RunMenus, SettingsOpenedFromThePauseOverlayReturnToPlay) {
    start_run();
    pause();
    EXPECT_EQ(game.state(), STATE_PAUSED);
    EXPECT_NE(game.panel().find("pause.png"), std::string::npos);
    tap(PAUSE_SETTINGS);
    EXPECT_EQ(game.state(), STATE_CONFIG);
    tap(CONTINUE_HIGH);
    EXPECT_EQ(game.state(), STATE_PLAYING);
    EXPECT_NE(game.panel().find("empty.png"), std::string::npos);
    EXPECT_NE(node.hud.pause_icon->getTexture()->name().find("pause-button.png"), std::string::npos);
    EXPECT_TRUE(node.buttons.empty());
}

TEST_F(RunMenus, LeavingForTheMenuKeepsTheRunWhichContinueResumes) {
    start_run();
    auto player = node.level->player;
    pause();
    tap(PAUSE_MENU);
    EXPECT_EQ(game.state(), STATE_MENU);
    EXPECT_EQ(node.buttons[1]->enabled, 1);  // Continue is offered

    tap(NEXT_PAGE);  // the tables would end the run: their page is skipped
    EXPECT_EQ(node.menu.menu_page, 2);
    tap(PREVIOUS_PAGE);
    EXPECT_EQ(node.menu.menu_page, 0);

    tap(MENU_CONTINUE);
    EXPECT_EQ(game.state(), STATE_PLAYING);
    EXPECT_EQ(node.level->player, player);
    EXPECT_EQ(node.hud.message_label->getString(), "");
}

// The menu's own pictures are on standby while the run is played (the desktop lets their
// uploads go) and off it from the pause on, ahead of the menu it leads to; play's own never are.
// The game over's are on it until the run's last death, seconds before the game over; the quick
// help once the first run has opened it.
TEST_F(RunMenus, TheMenusPicturesRestWhileARunIsPlayed) {
    auto standby = [](const char* file) { return engine::textures().get(file)->standby(); };
    EXPECT_FALSE(standby("menu-blank.png"));
    EXPECT_FALSE(standby("quickhelp.png")) << "a first launch's first run opens it";
    tap(NEW_GAME);
    ASSERT_EQ(game.state(), STATE_HELP);
    EXPECT_NE(game.panel().find("quickhelp.png"), std::string::npos);
    EXPECT_TRUE(standby("menu-blank.png")) << "the run's quick help leads to play";
    tap(CONTINUE_LOW);
    ASSERT_EQ(game.state(), STATE_PLAYING);
    for (const char* file : {"menu-blank.png", "dailychallenge.png", "help.png", "scores-offline.png",
                             "scores-online-daily.png", "setname.png", "quickhelp.png"})
        EXPECT_TRUE(standby(file)) << file;
    for (const char* file : {"pause.png", "shop-base.png", "scrollbg.png", "sprites.png"})
        EXPECT_FALSE(standby(file)) << file;
    pause();
    EXPECT_FALSE(standby("menu-blank.png"));
    EXPECT_FALSE(standby("scores-offline.png"));
    EXPECT_TRUE(standby("quickhelp.png")) << "seen: no run opens it again";
    tap(CONTINUE_HIGH);
    ASSERT_EQ(game.state(), STATE_PLAYING);
    EXPECT_TRUE(standby("menu-blank.png"));
    pause();
    tap(PAUSE_MENU);
    EXPECT_EQ(game.state(), STATE_MENU);
    EXPECT_FALSE(standby("menu-blank.png"));
    tap(MENU_HELP);
    ASSERT_EQ(game.state(), STATE_HELP);
    EXPECT_FALSE(standby("menu-blank.png")) << "the menu's help leads back to the menu";

    tap(CONTINUE_LOW);
    tap(MENU_CONTINUE);
    ASSERT_EQ(game.state(), STATE_PLAYING);
    node.finish();  // the stage's last wave is over
    ASSERT_EQ(game.state(), STATE_STAGE_CLEAR);
    EXPECT_TRUE(standby("setname.png"));
    game.session.frames(160);
    ASSERT_EQ(game.state(), STATE_SHOP);
    EXPECT_TRUE(standby("setname.png"));
    EXPECT_TRUE(standby("menu-blank.png"));
    node.finish();  // the run ends: the wait before the game over
    ASSERT_EQ(game.state(), STATE_GAME_OVER_DELAY);
    EXPECT_FALSE(standby("setname.png"));
}

// The tables reached from the menu (here through an unavailable daily challenge) only show;
// the run held in memory is still there to continue, with its time played.
TEST_F(RunMenus, TheDailyTablesLeaveTheRunInMemoryToContinue) {
    start_run();
    auto player = node.level->player;
    node.run.time_played = 1.5f;
    pause();
    tap(PAUSE_MENU);
    tap(NEXT_PAGE);
    ASSERT_EQ(node.menu.menu_page, 2);
    ASSERT_FALSE(node.run.daily_available);
    tap(DAILY_CHALLENGE);
    ASSERT_EQ(game.state(), STATE_SCORES);
    tap(CONTINUE_LOW);
    ASSERT_EQ(game.state(), STATE_MENU);
    EXPECT_EQ(node.buttons[1]->enabled, 1);  // Continue is still offered
    tap(MENU_CONTINUE);
    EXPECT_EQ(game.state(), STATE_PLAYING);
    EXPECT_EQ(node.level->player, player);
    EXPECT_GE(node.run.time_played, 1.5f);  // not started again from 0
}

}  // namespace
