// The sponsor break as the desktop draws it over the shop: the card covers the screen, its
// countdown shows, and running out pays the shop's reward. HALCYRA_SPONSOR_SHOT=path keeps the
// screenshot for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/SponsorBreak.h"
#include "support/SdlTestSupport.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

using namespace engine;
using namespace sdltest;

namespace {

// Pixels of `colour` in a box given in window pixels (the window is the design area at 1:1).
int count_near(const Texture& shot, int left, int top, int right, int bottom, Color4B colour) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += near(pixel(shot, x, y), colour, 12) ? 1 : 0;
    return n;
}

TEST(SdlSponsorBreak, TheCardCoversTheShopWithItsCountdownAndPaysWhenItRunsOut) {
    useOffscreenSdl();
    setWallClock([] { return static_cast<int64_t>(1700000000); });
    TempDir dir;
    sdl::SdlPlatform desktop(testOptions(dir.path(), 480, 800), {HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
    ASSERT_TRUE(desktop.init());
    settings().setInt("seen_tutorial", 1);
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_TRUE(desktop.frame(app));
    LevelNode& node = *app.node();
    node.button_manager->new_game();
    app.level->wave_running = 0;
    app.level->cleanup(true);
    node.finish();
    for (int i = 0; i < 160 && node.state() != STATE_SHOP; ++i) desktop.frame(app);
    ASSERT_EQ(node.state(), STATE_SHOP);
    auto sponsor = std::dynamic_pointer_cast<SponsorBreak>(platform().ads);
    ASSERT_TRUE(sponsor) << "the desktop's rewarded video is the sponsor break";

    app.level->cash = 0;
    int reward = node.ad_reward();
    auto& events = Director::instance().getEventDispatcher();
    events.touchBegan(0, {235, 550});  // WATCH AD
    events.touchEnded(0, {235, 550});
    ASSERT_TRUE(sponsor->showing());
    for (int i = 0; i < 90; ++i) desktop.frame(app);  // a second and a half in: four to go

    std::string path = dir / "sponsor.png";
    if (const char* keep = std::getenv("HALCYRA_SPONSOR_SHOT")) path = keep;
    ASSERT_TRUE(desktop.screenshot(path));
    auto shot = readPNG(path);
    ASSERT_TRUE(shot);
    const Color4B card{12, 16, 40, 255}, gold{255, 220, 90, 255}, close{200, 60, 60, 255};
    EXPECT_GT(count_near(*shot, 0, 300, 480, 500, card), 480 * 200 * 7 / 10) << "the shop is covered";
    EXPECT_GT(count_near(*shot, 0, 560, 480, 660, gold), 200) << "the countdown is drawn";
    EXPECT_GT(count_near(*shot, 404, 20, 460, 76, close), 1000) << "the close button is drawn";
    // the title is centred: as much gold left of the middle as right of it
    int left = count_near(*shot, 0, 80, 240, 130, gold), right = count_near(*shot, 240, 80, 480, 130, gold);
    EXPECT_GT(left, 100);
    EXPECT_NEAR(left, right, (left + right) / 10);

    for (int i = 0; i < SponsorBreak::kFrames - 90 && sponsor->showing(); ++i) desktop.frame(app);
    EXPECT_FALSE(sponsor->showing());
    EXPECT_EQ(app.level->cash, reward);
    app.level->release();
    setWallClock(nullptr);
}

}  // namespace
