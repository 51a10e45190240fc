// The game over's pictures (its score pages and the name prompt) through a run on the desktop:
// the driver lets go of them while the run is played and has them back, uploaded ahead, by the
// time a death's wait ends, so the game over opens without uploading a screen's picture.
#include <gtest/gtest.h>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/BMFont.h"
#include "engine/Clock.h"
#include "engine/Platform.h"
#include "ships/Ship.h"
#include "support/SdlTestSupport.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

using namespace engine;
using namespace sdltest;

namespace {

class SdlGameOverPictures : public ::testing::Test {
protected:
    void SetUp() override {
        useOffscreenSdl();
        setWallClock([] { return static_cast<int64_t>(1700000000); });
    }
    void TearDown() override { setWallClock(nullptr); }
    TempDir dir_;
};

TEST_F(SdlGameOverPictures, RestDuringPlayAndAreBackBeforeTheGameOverOpens) {
    fonts().clear();  // this game's pictures only, not those earlier tests in this process left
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
    EXPECT_LT(pixels, 480u * 800u / 8) << "a screen's picture uploaded as the game over opened";
    for (const char* file : pictures) EXPECT_TRUE(renderer.holds(*textures().get(file))) << file;
    app.level->release();
}

}  // namespace
