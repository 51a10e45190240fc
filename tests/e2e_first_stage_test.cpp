// A player's first session, start to finish, on the headless game.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "main/SimBot.h"
#include "ships/Ship.h"
#include "support/Session.h"
#include "world/Level.h"

namespace {

// Launches the game headless and advances it frame by frame. Tests pass time through step, which
// also moves the counter behind the fake clock and checks the display; session.tap does neither.
struct FirstSession : ::testing::Test {
    support::Session session;
    GameApplication app;
    LevelNode* node = nullptr;
    long long frame = 0;

    void SetUp() override {
        // The clock gains one second per 60 steps, so frame 119 still reads one second past the
        // start. It is installed before launch, so the game starts up on it.
        engine::setWallClock([this] { return static_cast<int64_t>(1700000000 + frame / 60); });
        ASSERT_TRUE(session.launch(app));
        node = app.node();
    }
    // The clock function captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { engine::setWallClock(nullptr); }

    void step() {
        session.frames(1);
        ++frame;
        expect_hud_matches_the_level();
    }

    // What the heads-up display shows must be what the world holds, every frame.
    void expect_hud_matches_the_level() {
        Level& level = *app.level;
        if (node->state() != STATE_PLAYING) return;
        // Score is padded to ten digits and cash to nine: 130 and 25 give 0000000130 above
        // $000000025.
        ASSERT_EQ(node->hud.score_label->getString(), string_format("%010d\n$%09d", level.score, level.cash));
        ASSERT_EQ(node->hud.wave_label->getString(), string_format("%04d", level.wave_id));
        ASSERT_EQ(node->hud.waves_left_label->getString(),
                  string_format("%03d", std::max(0, level.waves - level.wave_id)));
        // A zero max_hp would mean dividing by zero in the percentage.
        if (level.player && level.player->max_hp > 0) {
            // Truncated to a whole percent: 50 of 100 hp gives 50, which makes the icon 400 high
            // at 8 per percent. Negative hp is clamped to 0 in the comparison.
            int percent = static_cast<int>(static_cast<float>(level.player->hp * 100) /
                                           static_cast<float>(level.player->max_hp * 100) * 100.0f);
            ASSERT_EQ(node->hud.health_icon->getTextureRect().height, 8.0f * std::max(0, percent));
        }
    }

    // Flies straight into the first enemy in sight and stays on it.
    void ram_the_first_enemy() {
        // Picks the first active ship below y 800 in list order, not the nearest. It only sets the
        // position; the collision comes with the next step.
        auto& player = app.level->player;
        for (auto& enemy : app.level->ships)
            if (player && enemy->active && enemy->y < 800) {
                player->x = enemy->x;
                player->y = enemy->y;
                return;
            }
    }

    void start_new_game() {
        ASSERT_EQ(node->state(), STATE_MENU);
        session.tap(240, 445);  // NEW GAME
        ASSERT_EQ(node->state(), STATE_HELP) << "the very first run opens the quick help";
        EXPECT_NE(node->hud.panel->getTexture()->name().find("quickhelp.png"), std::string::npos);
        session.tap(240, 48);  // its Continue
        ASSERT_EQ(node->state(), STATE_PLAYING);
        EXPECT_EQ(node->hud.status_label->getString(), "GO");
    }
};

}  // namespace

TEST_F(FirstSession, NewGameThroughTheFourWavesOfTheFirstStage) {
    start_new_game();
    SimBot bot(*app.node());
    // At most 36000 frames, ten minutes at 60 a second, so a stalled stage fails instead of
    // looping forever.
    for (int i = 0; i < 60 * 60 * 10 && node->state() != STATE_STAGE_CLEAR; ++i) {
        ASSERT_NE(node->state(), STATE_DEATH_FADE) << "the bot died at wave " << app.level->wave_id;
        bot.act();
        step();
    }
    bot.release();
    ASSERT_EQ(node->state(), STATE_STAGE_CLEAR);
    EXPECT_EQ(node->hud.status_label->getString(), "STAGE CLEAR");
    // The wave number has run past the wave count by now, which is why the display check clamps
    // the waves left at zero.
    EXPECT_GT(app.level->wave_id, app.level->waves);
    EXPECT_GT(app.level->score, 0);
}

TEST_F(FirstSession, AShipThatTakesEveryHitReachesGameOver) {
    start_new_game();
    for (int i = 0; i < 60 * 60 * 5 && node->state() != STATE_GAME_OVER_DELAY; ++i) {
        ram_the_first_enemy();
        step();
    }
    ASSERT_EQ(node->state(), STATE_GAME_OVER_DELAY);
    EXPECT_EQ(node->hud.status_label->getString(), "GAME OVER");
    // Over three seconds at 60 frames a second, enough for the game over delay to run out.
    for (int i = 0; i < 200; ++i) step();
    ASSERT_EQ(node->state(), STATE_CONFIG) << "a player without a name is asked for one first";
    session.tap(240, 128);  // the name entry's Continue
    EXPECT_EQ(node->state(), STATE_GAME_OVER);
}

// The sounds of a first stage come at the moments that cause them.
TEST_F(FirstSession, MusicStartsWithTheFirstWaveAndEffectsFollowWhatHappens) {
    using Call = engine::headless::RecordingAudio::Call;
    auto& audio = *session.platform.audio;
    std::set<uint64_t> player_hurt, wave_started;
    // A match must start at the first character, so sfx/hit also collects the numbered variants of
    // that sound.
    auto plays_of = [&](const std::string& prefix) {
        std::vector<Call> found;
        for (auto& call : audio.plays())
            if (call.file.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    };
    ASSERT_TRUE(plays_of("music/").empty());
    session.tap(240, 445);  // NEW GAME: the first wave starts inside this frame
    // Read after the frame has run, so it is one higher than the frame stored with the sound; the
    // lookups below add 1 for that.
    wave_started.insert(engine::Director::instance().frames());
    session.tap(240, 48);
    for (int i = 0; i < 60 * 60 * 5 && node->state() != STATE_GAME_OVER_DELAY; ++i) {
        ram_the_first_enemy();
        // Taken after the ram but before the step, so a drop in hp belongs to exactly that frame.
        int hp = app.level->player->hp;
        step();
        if (app.level->player->hp < hp) player_hurt.insert(engine::Director::instance().frames());
    }
    ASSERT_EQ(node->state(), STATE_GAME_OVER_DELAY);

    auto music = plays_of("music/");
    // The whole run up to game over starts just one track.
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].file, "music/boss_1.mp3");
    EXPECT_FLOAT_EQ(music[0].volume, 0.3f * 0.5f);
    EXPECT_TRUE(wave_started.count(music[0].frame + 1)) << "music starts with the first wave";

    auto rams = plays_of("sfx/explosion2.mp3");
    ASSERT_FALSE(rams.empty());
    // a sound recorded during step k carries frame k - 1: it is heard on the frame that hurt
    for (auto& call : rams) EXPECT_TRUE(player_hurt.count(call.frame + 1)) << call.frame;
    for (auto& call : plays_of("sfx/hit")) EXPECT_TRUE(player_hurt.count(call.frame + 1)) << call.frame;
    auto deaths = plays_of("sfx/explosion3.mp3");
    ASSERT_FALSE(deaths.empty()) << "the player's ship explodes with a sound";
    // The loop stopped at the game over delay, so the last of these sounds is the one tied to a
    // hit on the player.
    EXPECT_TRUE(player_hurt.count(deaths.back().frame + 1));
}
