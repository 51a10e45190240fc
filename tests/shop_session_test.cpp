// A player's first shop: the first stage played to its end, the shop after the 2.5 s of
// "STAGE CLEAR", an upgrade bought with the stage's cash, and on to the next stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Clock.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "main/SimBot.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "support/Session.h"
#include "ui/Button.h"
#include "world/Level.h"

namespace {

// Runs the game with a wall clock derived from the frame counter, so a run doesn't depend on the
// machine's time. The session is declared before the app and therefore outlives it. Only frames()
// advances the counter; 60 steps through it move the clock by one second.
struct ShopSession : ::testing::Test {
    support::Session session;
    GameApplication app;
    LevelNode* node = nullptr;
    long long frame = 0;

    void SetUp() override {
        // Set before the launch, so that the game reads the frame-driven time from its start.
        engine::setWallClock([this] { return static_cast<int64_t>(1700000000 + frame / 60); });
        ASSERT_TRUE(session.launch(app));
        node = app.node();
    }
    // The clock function captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { engine::setWallClock(nullptr); }

    // Steps one frame at a time, because a single call for n frames would leave the clock standing
    // still throughout.
    void frames(int n) {
        for (int i = 0; i < n; ++i, ++frame) session.frames(1);
    }

    void clear_the_first_stage() {
        session.tap(240, 445);  // NEW GAME
        session.tap(240, 48);  // past the quick help
        ASSERT_EQ(node->state(), STATE_PLAYING);
        SimBot bot(*app.node());
        // The limit is 36000 frames, ten minutes at 60 a second, so a bot that never finishes ends
        // in the failed state check below instead of an endless loop.
        for (int i = 0; i < 60 * 60 * 10 && node->state() == STATE_PLAYING; ++i) {
            bot.act();
            frames(1);
        }
        bot.release();
        ASSERT_EQ(node->state(), STATE_STAGE_CLEAR);
    }

    std::string panel() const { return node->hud.panel->getTexture()->name(); }
    Weapon& weapon(int slot) const { return *app.level->player->hardpoints[static_cast<size_t>(slot)]->weapon; }
};

TEST_F(ShopSession, ClearTheFirstStageUpgradeAWeaponAndGoOn) {
    clear_the_first_stage();
    // At 60 frames a second 2.5 s are 150 frames: after 149 the message still stands, and after
    // 151 the shop must be open.
    frames(149);
    EXPECT_EQ(node->state(), STATE_STAGE_CLEAR) << "the shop waits 2.5 s";
    frames(2);
    ASSERT_EQ(node->state(), STATE_SHOP);
    EXPECT_EQ(panel(), "shop-base.png");
    EXPECT_EQ(node->shop.offers.size(), 4u);
    ASSERT_FALSE(node->buttons.empty());
    EXPECT_EQ(node->buttons.back()->position, (Vec2f{240, 48})) << "Continue";
    Level& level = *app.level;
    // Cash, cost and level are read before the purchase, because buying changes the values they
    // are compared with.
    int cash = level.cash;
    int cost = weapon(0).upgradeCost(1);
    int upgrade_level = weapon(0).upgrade_level;
    ASSERT_GT(cost, 0);
    ASSERT_GE(cash, cost) << "the first stage pays for one upgrade";

    session.tap(237, 334);  // the first weapon slot
    EXPECT_NE(session.label("$" + std::to_string(cost)), nullptr);
    session.tap(362, 379);  // UPGRADE
    EXPECT_EQ(weapon(0).upgrade_level, upgrade_level + 1);
    EXPECT_EQ(level.cash, cash - cost);
    // The score label is read only after another frame has run, which gives the display time to
    // follow the new cash.
    frames(1);
    EXPECT_NE(node->hud.score_label->getString().find(string_format("$%09d", cash - cost)), std::string::npos)
        << "the cash shown is the cash left";

    // Read once the shop is open, so a progress bonus given on entry is already included. Wave 30,
    // for example, would give 2 x (1 + 2) = 6 more waves.
    int wave = level.wave_id;
    session.tap(240, 48);  // Continue
    EXPECT_EQ(node->state(), STATE_PLAYING);
    EXPECT_EQ(node->hud.status_label->getString(), "GO");
    EXPECT_EQ(panel(), "empty.png");
    EXPECT_EQ(level.waves, wave + std::min(2 * (wave / 25 + 2), 19));
    frames(60);
    EXPECT_EQ(level.wave_running, 1);
    EXPECT_FALSE(level.ships.empty()) << "the next stage's first wave flies in";
}

}  // namespace
