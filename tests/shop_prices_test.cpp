// Shop prices: one saturating curve for the growing prices, the defence levels and the
// upgrade-all total, which must be exactly what that purchase will charge.
#include <gtest/gtest.h>

#include "shop_fixture.h"

namespace {

struct ShopPrices : ShopFixture {
    void show(const std::shared_ptr<Ship>& ship) { node->shop.shown_ship = ship; }
};

TEST_F(ShopPrices, ASlotCostsMoreWithEverySlotAndNothingOnceAllEightAreTaken) {
    const int expected[] = {1, 5550, 11087, 16612, 22124, 27625, 33113, 38589, 0};
    for (int slots = 0; slots <= 8; ++slots) {
        show(own_ship(std::vector<std::pair<int, int>>(static_cast<size_t>(slots), {1, 0})));
        EXPECT_EQ(node->slot_price(), expected[slots]) << slots << " slots";
    }
}

TEST_F(ShopPrices, TheSpareLifeAndThePowerupStartAboveTheirBases) {
    level->wave_id = 0;  // the curve runs at wave + 20, never at its base
    EXPECT_EQ(node->new_life_cost(), 206875);
    EXPECT_EQ(node->powerup_cost(), 173437);
    level->wave_id = 40;
    EXPECT_EQ(node->new_life_cost(), 547647);
}

TEST_F(ShopPrices, DefenceLevelsByScore) {
    struct Case {
        int max_hp, score, next, next_ten;
    };
    const Case cases[] = {
        {29, 1, 1, 44949},  // the curve's base
        {24 * 30, 25, 23886, 557441},  // last level before the argument doubles
        {25 * 30, 26, 51465, 602589},  // ... and the first after it
        {89 * 30, 90, 173746, 1630647},  // ten asked, nine left up to score 98
        {97 * 30, 98, 188607, 188607},  // one level left: ten cost the same as one
        {98 * 30, 99, 0, 0},  // at the top
    };
    for (const Case& c : cases) {
        show(own_ship({}, c.max_hp));
        ASSERT_EQ(node->def_score(node->shop.shown_ship), c.score);
        EXPECT_EQ(node->def_upgrade_price(0), c.next) << "score " << c.score;
        EXPECT_EQ(node->def_upgrade_price(9), c.next_ten) << "score " << c.score;
    }
    EXPECT_TRUE(session.printed().find("Defence cost 188607 l 0") != std::string::npos);
}

TEST_F(ShopPrices, UpgradeAllBuysTheCheapestLevelsTheCashCovers) {
    int a = add_weapon_type({0, 200, 300});
    int b = add_weapon_type({0, 110, 155, 400});
    show(own_ship({{a, 0}, {b, 0}}));
    struct Case {
        int cash, total;
    };
    // 110 then 155; the next cheapest, 200, is more than the 135 left
    const Case cases[] = {{400, 265}, {100, 0}, {109, 0}, {110, 110}, {100000, 200 + 300 + 110 + 155 + 400}};
    for (const Case& c : cases) {
        level->cash = c.cash;
        EXPECT_EQ(node->max_upgrade_price(), c.total) << "cash " << c.cash;
    }
    EXPECT_EQ(level->player->hardpoints[0]->weapon->upgrade_level, 0) << "the price changes nothing";
    EXPECT_EQ(level->cash, 100000);
}

// More mounts than the ten an upgrade-all plan used to track: every mount is counted.
TEST_F(ShopPrices, UpgradeAllCountsEveryMountOfALargeShip) {
    int cheap = add_weapon_type({0, 10, 10});
    show(own_ship(std::vector<std::pair<int, int>>(11, {cheap, 0})));
    level->cash = 1000;
    EXPECT_EQ(node->max_upgrade_price(), 11 * 20);
}

}  // namespace
