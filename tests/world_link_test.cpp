// What the world and the scene say to each other: the world draws, sounds and shakes through
// the link the scene fills in, hears from the screen whether the player is held in the field
// and where the shop's preview fires, and reports a finished wave for the scene to act on.
#include "formations/Wave.h"
#include "game_fixture.h"
#include "ui/ButtonManager.h"

namespace {

using WorldLink = GameFixture;

TEST_F(WorldLink, TheWorldDrawsSoundsAndShakesThroughTheScene) {
    EXPECT_EQ(level->layer(), node);
    node->hud.shake_time = 0;
    level->add_shake(0.25f);
    level->add_shake(0.5f);
    EXPECT_FLOAT_EQ(node->hud.shake_time, 0.75f);
    size_t played = session.platform.audio->plays().size();
    level->play_sound("sfx/powerup.mp3", 1.0f);
    ASSERT_EQ(session.platform.audio->plays().size(), played + 1);
    EXPECT_EQ(session.platform.audio->plays().back().file, "sfx/powerup.mp3");
}

TEST_F(WorldLink, ANodeThatGoesAwayTakesItsLinkWithIt) {
    auto other = std::make_shared<Level>();
    {
        auto second = std::make_shared<LevelNode>();
        second->button_manager = std::make_unique<ButtonManager>();
        second->button_manager->init(second.get());
        second->level = other;
        second->level_init();
        ASSERT_EQ(other->layer(), second.get());
    }
    EXPECT_EQ(other->layer(), nullptr);
    EXPECT_FALSE(other->scene.play_sound);
    EXPECT_FALSE(other->scene.shake);
    other->play_sound("sfx/powerup.mp3", 1.0f);  // nobody to hear it, and nothing dangles
    other->add_shake(1.0f);
    other->release();
}

TEST_F(WorldLink, EachScreenTellsTheWorldWhatItNeeds) {
    struct Case {
        int state;
        bool held;
        bool window;
    };
    for (Case c :
         {Case{STATE_PLAYING, true, false}, Case{STATE_SHOP, false, true}, Case{STATE_STAGE_CLEAR, false, false},
          Case{STATE_PAUSED, false, false}, Case{STATE_REVIVE, false, false}, Case{STATE_MENU, false, false}}) {
        node->change_state(c.state);
        EXPECT_EQ(node->state(), c.state);
        EXPECT_EQ(level->scene.hold_player_in_field, c.held) << c.state;
        EXPECT_EQ(level->scene.bullet_window.has_value(), c.window) << c.state;
    }
    node->change_state(STATE_SHOP);
    EXPECT_EQ(*level->scene.bullet_window, (engine::Rect{33, 245, 128, 251})) << "the shop's large view";
}

// The scene starts the next wave between the world's step and its settle, so the field clamp
// of that frame already sees the screen the finished wave led to.
TEST_F(WorldLink, AFinishedWaveIsActedOnBeforeTheWorldSettles) {
    struct Case {
        const char* name;
        int waves;  // the stage's length
        int state;
        float x;  // where the player stands after the frame
    };
    for (Case c : {Case{"next wave", 50, STATE_PLAYING, 464}, Case{"stage end", 1, STATE_STAGE_CLEAR, 600}}) {
        auto player = play_with_player();
        level->wave_id = 1;
        level->waves = c.waves;
        auto finished = std::make_shared<Wave>();  // no formation: over at once
        finished->level = level;
        finished->running = 1;
        level->wave = finished;
        level->wave_running = 1;
        player->x = 600;  // beyond the right edge
        session.frames(1);
        EXPECT_EQ(node->state(), c.state) << c.name;
        EXPECT_FALSE(level->scene.wave_finished) << c.name;
        EXPECT_GT(level->wave_id, 1) << c.name << ": the finished wave was paid";
        EXPECT_EQ(player->x, c.x) << c.name;
    }
}

}  // namespace
