// The game over's pictures (its score pages and the name prompt) through a run on the desktop:
// the driver lets go of them while the run is played and has them back, uploaded ahead, by the
// time a death's wait ends, so the game over opens without uploading a screen's picture.
#include <gtest/gtest.h>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/BMFont.h"
#include "engine/Platform.h"
#include "ships/Ship.h"
#include "support/SdlTestSupport.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

using namespace engine;
using namespace sdltest;

namespace {

using SdlGameOverPictures = GameWindowTest;

// The run's last death, in play: the fade and the wait give the pictures 2.5 s to come back.
// A ship killed in a stage clear's wait goes from the shop's door to the game over at once: the
// picture it shows goes up in that frame, and the others follow ahead.
TEST_F(SdlGameOverPictures, RestDuringTheRunAndAreBackBeforeTheGameOverOpens) {
    for (bool in_stage_clear : {false, true}) {
        SCOPED_TRACE(in_stage_clear ? "killed in a stage clear's wait" : "killed in play");
        fonts().clear();  // this game's pictures only, not those earlier runs in this process left
        textures().clear();
        sdl::SdlPlatform platform(testOptions(dir_.path(), 480, 800), {HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
        ASSERT_TRUE(platform.init());
        settings().setInt("seen_tutorial", 1);
        GameApplication app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        for (int i = 0; i < 60; ++i) ASSERT_TRUE(platform.frame(app));  // a second on the menu
        sdl::SdlRenderer& renderer = platform.renderer();
        const char* pictures[] = {"scores-offline.png", "scores-online-weekly.png", "scores-online-alltime.png",
                                  "scores-online-daily.png", "setname.png"};
        for (const char* file : pictures) ASSERT_TRUE(renderer.holds(*textures().get(file))) << file << ", ahead";

        LevelNode& node = *app.node();
        node.overlays.name = "ACE";  // a named player goes straight to the tables
        node.button_manager->new_game();
        ASSERT_EQ(node.state(), STATE_PLAYING);
        if (in_stage_clear) {
            app.level->wave_running = 0;
            app.level->cleanup(true);
            node.finish();
            ASSERT_EQ(node.state(), STATE_STAGE_CLEAR);
        }
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(platform.frame(app));
        for (const char* file : pictures) EXPECT_EQ(renderer.heldBytes(*textures().get(file)), 0u) << file;

        auto player = app.level->player;
        app.level->lives = 0;
        player->hp = 0;
        player->active = 0;
        uint64_t pixels = 0;
        for (int i = 0; i < 300 && node.state() != STATE_GAME_OVER; ++i) {
            uint64_t before = renderer.uploadedPixels();
            ASSERT_TRUE(platform.frame(app));
            pixels = renderer.uploadedPixels() - before;  // the frame that opened the game over, in the end
        }
        ASSERT_EQ(node.state(), STATE_GAME_OVER);
        const uint64_t screen = 480 * 800;
        if (in_stage_clear)
            EXPECT_LE(pixels, screen + screen / 8) << "the picture shown, at once";
        else
            EXPECT_LT(pixels, screen / 8) << "a screen's picture uploaded as the game over opened";
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(platform.frame(app));
        for (const char* file : pictures) EXPECT_TRUE(renderer.holds(*textures().get(file))) << file;
        app.level->release();
    }
}

}  // namespace
