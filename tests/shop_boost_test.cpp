// The stage boost: two strong mounts for one stage. Bought in the shop, they must come off at the
// stage's end by themselves, and nothing the shop prices or sells may count on them.
#include <gtest/gtest.h>

#include "shop_fixture.h"

namespace {

constexpr int kBoostWeapon = 16;  // the boost's mounts carry this catalogue entry
const Vec2f kUpperRow{348, 151}, kWeaponButton{362, 379}, kContinue{240, 48};

void tap(support::Session& session, Vec2f at) { session.tap(at.x, at.y); }
Vec2f offer_frame(int i) { return {i == 3 ? 401.0f : 81.0f + 107.0f * static_cast<float>(i), 626}; }
Vec2f slot(int i) { return {i % 2 == 0 ? 237.0f : 377.0f, 334.0f - 42.0f * static_cast<float>(i / 2)}; }
Vec2f offer_price(int i) { return {80.0f + 107.0f * static_cast<float>(i), 593}; }

struct ShopBoost : ShopFixture {
    // Eight mounts at their top level: the shop offers the boost instead of upgrade-all.
    std::shared_ptr<Ship> full_ship() {
        int top = add_weapon_type({0});
        return own_ship(std::vector<std::pair<int, int>>(8, {top, 0}));
    }

    // Offer `i` cut down to its first two mounts, so a bought copy has slots left to unlock.
    std::shared_ptr<Ship> two_mount_offer(int i) {
        auto offer = node->shop.offers[static_cast<size_t>(i)];
        offer->hardpoints.resize(2);
        offer->update_value();
        node->draw_shop();
        return offer;
    }

    int boost_mounts(const Ship& ship) const {
        int n = 0;
        for (auto& hardpoint : ship.hardpoints) n += hardpoint->weapon->type_id == kBoostWeapon ? 1 : 0;
        return n;
    }
};

// Bought boost, then a two-mount ship, then a paid slot: the stage's end takes the two boost
// mounts wherever they sit in the list, and the paid slot stays.
TEST_F(ShopBoost, TheStageEndTakesOffTheBoostsOwnMountsNotAPaidSlot) {
    level->wave_id = 5;  // the first stage is behind
    full_ship();
    open_shop(100000000);
    tap(session, kUpperRow);  // POWERUP
    ASSERT_EQ(level->special_powerup, 1);
    auto offer = two_mount_offer(1);
    auto own_mounts = offer->hardpoints;
    tap(session, offer_frame(1));
    tap(session, kUpperRow);  // BUY SHIP: the boost moves with the player
    ASSERT_EQ(level->player, offer);
    ASSERT_EQ(offer->hardpoints.size(), 4u);
    int max_weapons = offer->max_weapons;
    tap(session, slot(4));
    int cash = level->cash;
    tap(session, kWeaponButton);  // UNLOCK
    ASSERT_EQ(offer->hardpoints.size(), 5u);
    ASSERT_LT(level->cash, cash);
    auto paid = offer->hardpoints.back();

    tap(session, kContinue);
    ASSERT_EQ(node->state(), STATE_PLAYING);
    level->waves = level->wave_id;  // this is the stage's last wave
    level->scene.wave_finished = true;
    session.frames(1);
    ASSERT_EQ(node->state(), STATE_STAGE_CLEAR);
    auto expected = own_mounts;
    expected.push_back(paid);
    EXPECT_EQ(offer->hardpoints, expected);
    EXPECT_EQ(boost_mounts(*offer), 0) << "no boost weapon stays for good";
    EXPECT_EQ(offer->max_weapons, max_weapons - 2);
    EXPECT_EQ(level->special_powerup, 0);
}

// With the boost fitted the offers cost what they cost without it, and upgrade-all does not
// raise mounts that are about to leave.
TEST_F(ShopBoost, PricesAndUpgradeAllLeaveTheBoostOut) {
    full_ship();
    open_shop(100000000);
    std::string prices[4];
    for (int i = 0; i < 4; ++i) prices[i] = text_at(offer_price(i));
    tap(session, offer_frame(2));
    std::string buy_price = text_at({215, 150});
    tap(session, offer_frame(2));

    tap(session, kUpperRow);  // POWERUP
    ASSERT_EQ(boost_mounts(*level->player), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(text_at(offer_price(i)), prices[i]) << "offer " << i;
    EXPECT_EQ(node->max_upgrade_price(), 0);
    EXPECT_EQ(widget(frame::upgrade_all), nullptr);
    int cash = level->cash;
    node->button_manager->click_upgradeall();
    EXPECT_EQ(level->cash, cash);
    for (auto& hardpoint : level->player->hardpoints)
        EXPECT_EQ(hardpoint->weapon->upgrade_level, hardpoint->weapon->type_id == kBoostWeapon ? 8 : 0);

    tap(session, offer_frame(2));
    EXPECT_EQ(text_at({215, 150}), buy_price);
    auto offer = node->shop.offers[2];
    int price = 3 * offer->value - (level->player->value - 2 * catalogue(kBoostWeapon).cost * 9);
    tap(session, kUpperRow);  // BUY SHIP
    EXPECT_EQ(level->player, offer);
    EXPECT_EQ(level->cash, cash - price);
}

// A boost mount in a visible slot is shown for what it is: nothing can be bought for it.
TEST_F(ShopBoost, ABoostMountsSlotSellsNothing) {
    full_ship();
    open_shop(100000000);
    tap(session, kUpperRow);  // POWERUP
    two_mount_offer(0);
    tap(session, offer_frame(0));
    tap(session, kUpperRow);  // BUY SHIP
    ASSERT_EQ(level->player->hardpoints.size(), 4u);
    tap(session, slot(2));
    EXPECT_NE(text_at({192, 454}).find("Stage boost"), std::string::npos);
    for (Vec2f frame : {frame::upgrade, frame::trade, frame::next, frame::previous}) EXPECT_EQ(widget(frame), nullptr);
    int cash = level->cash;
    node->button_manager->upgrade_weapon();
    node->shop.browsed_type = 1;
    node->button_manager->trade_weapon();
    EXPECT_EQ(level->cash, cash);
    EXPECT_EQ(weapon_type(2), kBoostWeapon);
    EXPECT_EQ(weapon_level(2), 8);
}

}  // namespace
