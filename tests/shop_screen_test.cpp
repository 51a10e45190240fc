// Entering and leaving the shop: the progress bonus, the offers, the screen's layout, the
// length of the next stage.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "ships/Bullet.h"
#include "shop_fixture.h"

namespace {

using ShopScreen = ShopFixture;

// Each case rebuilds the ship with 300 hit points, lowers hp, and sets the stage's starting hp to
// 300, so the share of hp left decides the bonus: 225 of 300 is exactly three quarters and gives
// 3, while 224 gives 2. The thresholds are inclusive, as 150 and 149 show for one half. A daily
// run, or a stage with just one wave started, gets nothing even at full health.
TEST_F(ShopScreen, TheProgressBonusGrowsWithLessDamageAndLaterInTheRun) {
    struct Case {
        const char* what;
        int waves, wave_id, hp, waves_started;
        bool daily;
        int growth;
    };
    const Case cases[] = {
        {"no damage", 40, 36, 300, 5, false, 10},
        {"no damage, late: factor 1.5", 260, 250, 300, 5, false, 18},
        {"three quarters left", 40, 36, 225, 5, false, 3},
        {"just under three quarters", 40, 36, 224, 5, false, 2},
        {"half left", 40, 36, 150, 5, false, 2},
        {"less than half", 40, 36, 149, 5, false, 1},
        {"daily challenge", 40, 36, 300, 5, true, 0},
        {"reopened from a save: one wave started", 40, 36, 300, 1, false, 0},
    };
    for (const Case& c : cases) {
        own_ship({{1, 0}}, 300)->hp = c.hp;
        node->run.stage_start_hp = 300;
        level->waves = c.waves;
        level->wave_id = c.wave_id;
        node->run.daily_mode = c.daily;
        node->run.waves_started = c.waves_started;
        node->change_state(STATE_SHOP);
        node->show_shop();
        // Both counters must move by the same growth. The bonus then raises the wave number, but
        // the distance from wave_id to waves stays as it was: 36 of 40 becomes 46 of 50.
        EXPECT_EQ(level->wave_id, c.wave_id + c.growth) << c.what;
        EXPECT_EQ(level->waves, c.waves + c.growth) << c.what;
    }
    // The loop ends on a case with growth 0, so the label shows the plain wave_id 36, padded to
    // four digits.
    EXPECT_EQ(node->hud.wave_label->getString(), "0036");
}

TEST_F(ShopScreen, OpeningShowsFourOffersTheOwnShipAndItsSlots) {
    level->wave_id = 10;
    own_ship({{1, 0}, {1, 1}, {2, 0}});
    // A second ship on the field gives the emptiness check below something to prove.
    level->ships.push_back(make_ship(100, 600, 1));
    open_shop(0);
    EXPECT_EQ(node->hud.panel->getTexture()->name(), "shop-base.png");
    EXPECT_EQ(node->hud.pause_icon->getTexture()->name(), "empty.png");
    EXPECT_TRUE(level->ships.empty()) << "the field is cleared";
    EXPECT_EQ(node->shop.shown_ship, level->player);
    EXPECT_EQ(node->shop.shop_mode, 0);
    EXPECT_EQ(level->player->x, 94);
    EXPECT_EQ(level->player->y, 285);
    ASSERT_EQ(node->shop.offers.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        auto& offer = node->shop.offers[static_cast<size_t>(i)];
        // Power follows the wave, cut to a whole number before the offer's position is added: at
        // wave 10 the four offers have 9, 10, 11 and 12.
        EXPECT_EQ(offer->power, 8 + i + 1) << "trunc(10 x 0.8) + " << i + 1;
        EXPECT_EQ(offer->tier, 0);
        EXPECT_EQ(offer->x, 64 + 106 * i);
        EXPECT_EQ(offer->y, 639);
        EXPECT_TRUE(offer->sprite && offer->sprite->getParent()) << "offer " << i << " is on screen";
        // The own ship's value is taken off three times the offer's value. With an offer valued
        // 500 and an own ship valued 200, the label would read $1300.
        int price = 3 * offer->value - level->player->value;
        EXPECT_EQ(text_at({80.0f + 107 * i, 593}), "$" + std::to_string(price));
    }
    // Upgrade levels count from 0 in the data and from 1 on screen, so the weapons {1, 0} and {1,
    // 1} read Lv.1 and Lv.2. Three of the eight slots are filled, which leaves five NONE labels.
    EXPECT_EQ(session.labels("Blaster Lv.1").size(), 1u);
    EXPECT_EQ(session.labels("Blaster Lv.2").size(), 1u);
    EXPECT_EQ(session.labels("Twinbolt Lv.1").size(), 1u);
    EXPECT_EQ(session.labels("   NONE   ").size(), 5u);
    // the order of the widgets is their touch priority: offers first, continue last
    ASSERT_GE(node->buttons.size(), 14u);
    EXPECT_EQ(node->buttons[0]->position, (Vec2f{81, 626}));
    EXPECT_EQ(node->buttons[3]->position, (Vec2f{401, 626}));
    EXPECT_EQ(node->buttons[4]->position, (Vec2f{399, 550}));
    EXPECT_EQ(node->buttons[5]->position, (Vec2f{237, 334}));
    EXPECT_EQ(node->buttons.back()->position, (Vec2f{240, 48}));
}

// The own ship stands at (94, 285) in the shop, and its bullets have to stay within x 33 to 161
// and y 245 to 496. The position is checked after each of 120 frames, so a bullet that leaves the
// view while still alive fails the test at that frame.
TEST_F(ShopScreen, TheShownShipFiresOnlyInsideTheLargeView) {
    own_ship({{1, 3}, {2, 3}});
    open_shop(0);
    int seen = 0;
    for (int frame = 0; frame < 120; ++frame) {
        session.frames(1);
        for (auto& bullet : level->bullets) {
            // The list can still hold bullets that are no longer alive, and their positions don't
            // matter.
            if (!bullet->alive) continue;
            ++seen;
            EXPECT_TRUE(bullet->x >= 33 && bullet->x <= 161 && bullet->y >= 245 && bullet->y <= 496)
                << bullet->x << ", " << bullet->y;
        }
    }
    // Without this the test would also pass if the ship never fired, because the range check would
    // have nothing to look at.
    EXPECT_GT(seen, 0);
}

TEST_F(ShopScreen, LeavingWithAnOfferSelectedForgetsIt) {
    own_ship({{1, 0}});
    open_shop(0);
    node->button_manager->click_placeholder(1);
    session.tap(240, 48);
    // -1 means that no offer is selected. The preview ship has to go along with the selection, and
    // shown_ship must point at the player's own ship again, since the next stage is played with
    // that one.
    EXPECT_EQ(node->shop.selected_offer, -1);
    EXPECT_EQ(node->shop.preview_ship, nullptr);
    EXPECT_EQ(node->shop.shop_mode, 0);
    EXPECT_EQ(node->shop.shown_ship, level->player);
}

TEST_F(ShopScreen, AShipWithoutHitPointsNeverSeesTheShop) {
    own_ship({{1, 0}})->hp = 0;
    node->overlays.name = "ACE";  // a named player goes straight to the tables, not to the name entry
    open_shop(0);
    EXPECT_EQ(node->state(), STATE_GAME_OVER);
    EXPECT_NE(node->hud.panel->getTexture()->name(), "shop-base.png");
    EXPECT_TRUE(node->shop.offers.empty());
}

// The length is 2 x (wave / 25 + 2) in whole numbers, capped at 19. Waves 0 and 24 give 4, wave 25
// gives 6, wave 175 gives 18, and wave 200 would give 20 but is held at 19.
TEST_F(ShopScreen, LeavingStartsTheNextStage) {
    struct Case {
        int wave_id, length;
    };
    const Case cases[] = {{0, 4}, {24, 4}, {25, 6}, {150, 16}, {175, 18}, {200, 19}, {900, 19}};
    for (const Case& c : cases) {
        own_ship({{1, 0}}, 300)->hp = 250;
        level->wave_id = c.wave_id;
        open_shop(0);
        session.tap(240, 48);  // Continue
        EXPECT_EQ(level->waves, c.wave_id + c.length) << "wave " << c.wave_id;
        EXPECT_EQ(level->wave_id, c.wave_id) << "the wave is rebuilt, not counted again";
    }
    // From here on the checks look at what the last case, wave 900, left behind.
    EXPECT_EQ(node->state(), STATE_PLAYING);
    EXPECT_EQ(node->hud.status_label->getString(), "GO");
    EXPECT_EQ(node->hud.panel->getTexture()->name(), "empty.png");
    EXPECT_EQ(node->hud.pause_icon->getTexture()->name(), "pause-button.png");
    EXPECT_TRUE(node->shop.offers.empty());
    EXPECT_TRUE(node->buttons.empty());
    EXPECT_EQ(node->shop.shown_ship, level->player);
    EXPECT_EQ(level->player->x, 256);
    EXPECT_EQ(level->player->y, 16);
    // The next stage starts from the 250 hit points the ship has now, not from its maximum of 300,
    // so damage taken earlier isn't held against the next progress bonus.
    EXPECT_EQ(node->run.stage_start_hp, 250);
    EXPECT_EQ(level->wave_running, 1);
}

}  // namespace
