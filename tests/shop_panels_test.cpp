// Which purchase buttons the shop's panels offer, enabled or greyed, and the prices and
// texts beside them.
#include <gtest/gtest.h>

#include "shop_fixture.h"

namespace {

using ShopPanels = ShopFixture;

// Labels are found by exact position, so moving one in the layout makes label_at() return null and
// text_at() an empty string. These constants must then move with it.
const Vec2f kUpperPrice{215, 150}, kLowerPrice{215, 111}, kWeaponPrice{289, 378};
const Vec2f kTitle{192, 484}, kBody{192, 454};

TEST_F(ShopPanels, TheOwnShipsNumbersAndTheVideoOffer) {
    own_ship({{1, 0}, {1, 1}}, 100);
    // The flag is set before the shop opens and must survive the opening, or the reward label
    // would be missing.
    node->shop.video_offer = true;
    open_shop(0);
    auto* name = label_at({173, 482});
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), level->player->name);
    // An anchor of 0 in x pins the left edge, so a longer name grows to the right.
    EXPECT_EQ(name->getAnchorPoint(), (Vec2f{0, 0.5f}));
    EXPECT_EQ(text_at({185, 460}), "03");
    EXPECT_EQ(label_at({185, 460})->getColor(), (engine::Color3B{189, 57, 57}));
    EXPECT_EQ(text_at({185, 435}), "04");
    // The ship carries two mounts, shown with a leading zero.
    EXPECT_EQ(text_at({185, 411}), "02");
    auto* reward = label_at({175, 550});
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->getString(), "+$150000");
    EXPECT_EQ(reward->getAnchorPoint(), (Vec2f{1, 0.5f})) << "right-aligned at x 175";
    auto watch = widget({144, 112});
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->enabled && watch->action);

    node->shop.video_offer = false;
    node->draw_shop();
    EXPECT_EQ(label_at({175, 550}), nullptr);
    // Without an offer the button is still drawn in its place but has no action, so a lookup by
    // its frame finds it either way.
    EXPECT_FALSE(widget({144, 112})->action);
}

TEST_F(ShopPanels, AnOfferSelectedShowsItsPriceAndTheBuyButton) {
    own_ship({{1, 0}});
    open_shop(0);
    node->button_manager->click_placeholder(2);
    auto* price = label_at(kUpperPrice);
    ASSERT_NE(price, nullptr);
    // An offer costs three times its value less the full value of the ship given in exchange.
    EXPECT_EQ(price->getString(), "$" + std::to_string(3 * node->shop.offers[2]->value - level->player->value));
    EXPECT_EQ(price->getBMFontFilePath(), "fonts/pressstart2p-large.fnt");
    EXPECT_EQ(price->getAnchorPoint(), (Vec2f{1, 0.5f}));
    ASSERT_NE(widget(frame::buy), nullptr);
    EXPECT_FALSE(widget(frame::buy)->enabled) << "the cash does not cover it";
    // Two outcomes are told apart from here on: a greyed button is present with `enabled` false,
    // while one that is not offered at all is null.
    ASSERT_NE(widget(frame::repair), nullptr);
    EXPECT_FALSE(widget(frame::repair)->enabled);
    EXPECT_FALSE(widget(frame::defence_one)->enabled);
    EXPECT_FALSE(widget(frame::defence_ten)->enabled);
    EXPECT_EQ(widget(frame::upgrade_all), nullptr);
    EXPECT_EQ(widget(frame::powerup), nullptr);
    EXPECT_EQ(widget(frame::life), nullptr);
    EXPECT_FALSE(widget({360, 352})->enabled) << "the firing mode is the own ship's only";
}

TEST_F(ShopPanels, TheLowerRowByHitPointsAndSpareLife) {
    struct Case {
        const char* what;
        int hp, lives, cash;
        Vec2f button;
        bool enabled;
        // An empty string stands for no price label, since text_at() returns that when it finds
        // none.
        std::string price;
    };
    // A repair costs 32 a hit point, so ten missing points make $320. With 200 in cash it is cut
    // to what can be paid: 200 / 32 gives 6 whole points, and 6 * 32 = $192. A life has no such
    // partial purchase, and a full ship with a life held leaves the repair greyed however large
    // the cash.
    const Case cases[] = {
        {"damaged", 290, 0, 5000, frame::repair, true, "$320"},
        {"damaged, cash short of the repair: what it covers", 290, 0, 200, frame::repair, true, "$192"},
        {"full, no spare life, cash short", 300, 0, 1000, frame::life, false, "$206875"},
        {"full, no spare life, cash enough", 300, 0, 206875, frame::life, true, "$206875"},
        {"full, a spare life held", 300, 1, 1000000, frame::repair, false, ""},
    };
    for (const Case& c : cases) {
        // The ship is built full and damaged afterwards, before the shop opens and draws the row.
        own_ship({{1, 0}}, 300)->hp = c.hp;
        level->lives = c.lives;
        open_shop(c.cash);
        auto button = widget(c.button);
        ASSERT_NE(button, nullptr) << c.what;
        EXPECT_EQ(button->enabled != 0, c.enabled) << c.what;
        EXPECT_EQ(text_at(kLowerPrice), c.price) << c.what;
        // Repair and spare life exclude each other, so whichever the case does not expect must be
        // absent, not just greyed.
        EXPECT_EQ(widget(c.button == frame::life ? frame::repair : frame::life), nullptr) << c.what;
    }
}

TEST_F(ShopPanels, DefenceAtItsTopHasNoPricesAndGreyedButtons) {
    // 98 * 30 = 2940 hit points is the top of the defence. The large cash rules out lack of money
    // as the reason for the greyed buttons.
    own_ship({{1, 0}}, 98 * 30);
    open_shop(1000000);
    EXPECT_EQ(label_at({370, 453}), nullptr);
    EXPECT_EQ(label_at({370, 419}), nullptr);
    EXPECT_FALSE(widget(frame::defence_one)->enabled);
    EXPECT_FALSE(widget(frame::defence_ten)->enabled);

    // A second ship replaces the first and the shop is opened again. Below the top the prices stay
    // visible even when the cash is 0.
    own_ship({{1, 0}}, 29);
    open_shop(0);
    EXPECT_EQ(text_at({370, 453}), "$1");
    EXPECT_EQ(text_at({370, 419}), "$44949");
    EXPECT_FALSE(widget(frame::defence_one)->enabled) << "greyed without the cash, like the other purchases";
    // Exactly the price of one level is enough to enable its button.
    redraw_with_cash(1);
    EXPECT_TRUE(widget(frame::defence_one)->enabled);
}

TEST_F(ShopPanels, ALockedWeaponCannotBeTraded) {
    level->wave_id = 7;
    // Wave 7 against a power of 12 gives the "Unlocks in 5 waves" expected below.
    int locked = add_weapon_type({0, 100}, 12);
    own_ship({{1, 0}});
    open_shop(1000000);
    node->button_manager->click_weapon(0);
    node->shop.browsed_type = locked;
    node->draw_shop();
    EXPECT_EQ(text_at(kTitle), "Test Weapon L1");
    std::string body = text_at(kBody);
    // The text is compared whole, including the space before the line break and the empty lines at
    // the end. A locked weapon gets the waiting time where others show their DPS.
    EXPECT_EQ(body, "For the shop tests.\n\nUnlocks in 5 waves \n\n");
    ASSERT_NE(widget(frame::trade), nullptr);
    EXPECT_FALSE(widget(frame::trade)->enabled);
    // Cash of 1000000 would cover the trade, so the lock alone greys the button, and no price is
    // shown beside it.
    EXPECT_EQ(label_at(kWeaponPrice), nullptr);
}

TEST_F(ShopPanels, AWeaponAtItsTopLevelHasNoUpgrade) {
    int weapon = add_weapon_type({0, 100});
    // Levels count from 0 inside and from 1 on screen: two costs make levels 0 and 1, so level 1
    // is the top and reads "L2".
    own_ship({{weapon, 1}});
    open_shop(1000000);
    node->button_manager->click_weapon(0);
    EXPECT_EQ(text_at(kTitle), "Test Weapon L2");
    // One bullet of 10 damage every 0.5 seconds makes 20 a second.
    EXPECT_EQ(text_at(kBody), "For the shop tests.\n\nDPS: 20\n\n\n\n");
    EXPECT_EQ(widget(frame::upgrade), nullptr);
    EXPECT_EQ(label_at(kWeaponPrice), nullptr);
    // Having no upgrade left does not end browsing, since other weapons can still be looked at for
    // a trade.
    EXPECT_NE(widget(frame::next), nullptr);
    EXPECT_NE(widget(frame::previous), nullptr);
    EXPECT_NE(widget(frame::back), nullptr);
    EXPECT_EQ(label_at({173, 482}), nullptr) << "the weapon view takes the summary's place";
}

// The average damage is a whole number: 10 and 5 make 7 a bullet, 28 a second at two shots.
TEST_F(ShopPanels, TheFiringStrengthOfTheMountedWeapon) {
    int weapon = add_weapon_type({0, 100});
    // This refers to the catalogue's own entry, so the added bullet belongs to the type itself and
    // not to a copy.
    auto& upgrade = *level->weapon_types[static_cast<size_t>(weapon)]->upgrades[0];
    auto second = std::make_shared<BulletType>();
    second->damage = 5;
    upgrade.bullets.push_back(second);
    own_ship({{weapon, 0}});
    open_shop(0);
    node->button_manager->click_weapon(0);
    // The average is cut before it is multiplied: 15 / 2 gives 7, times 2 bullets is 14, times 2
    // shots a second is 28. Working with the exact 7.5 would give 30.
    EXPECT_EQ(text_at(kBody), "For the shop tests.\n\nDPS: 28\n\n\n\n");
    // An exploding bullet adds a plus sign and leaves the number alone. The change is made in the
    // catalogue after the ship was built, and a redraw is enough to show it.
    second->explode = 1;
    node->draw_shop();
    EXPECT_EQ(text_at(kBody), "For the shop tests.\n\nDPS: 28+\n\n\n\n");
}

TEST_F(ShopPanels, AnEmptySlot) {
    own_ship({{1, 0}});
    open_shop(0);
    // The ship has one mount, so slot 5 is empty.
    node->button_manager->click_weapon(5);
    EXPECT_EQ(text_at(kTitle), "Empty weapon slot");
    EXPECT_EQ(text_at(kBody), "You can upgrade your ship by unlocking another weapon slot here");
    EXPECT_EQ(text_at(kWeaponPrice), "$5550");
    // The cash is 0, so this only asks that the unlock button exists, not that it is enabled.
    EXPECT_NE(widget(frame::unlock), nullptr);
    EXPECT_EQ(widget(frame::next), nullptr) << "nothing to browse";

    // With an offer selected, the slot clicked next belongs to the offer. A slot of a ship not yet
    // owned cannot be unlocked, so both button and price disappear.
    node->button_manager->click_placeholder(0);
    node->button_manager->click_weapon(7);
    EXPECT_EQ(text_at(kBody), "When you've bought this ship, you can unlock another weapon slot here for a fee");
    EXPECT_EQ(widget(frame::unlock), nullptr);
    EXPECT_EQ(label_at(kWeaponPrice), nullptr);
}

TEST_F(ShopPanels, ThePowerupReplacesUpgradeAllOnceEveryWeaponIsDone) {
    int top = add_weapon_type({0});
    // Eight mounts of a type with a single level leave no upgrade to buy.
    own_ship(std::vector<std::pair<int, int>>(8, {top, 0}));
    int price = node->powerup_cost();
    struct Case {
        const char* what;
        int cash, special;
        bool enabled;
        std::string price;
    };
    // The first two cases sit on either side of the limit: the exact price is enough, one less is
    // not. The third has the cash too, so only the fitted boost can grey the button and remove the
    // price.
    const Case cases[] = {
        {"affordable", price, 0, true, "$" + std::to_string(price)},
        {"too dear", price - 1, 0, false, "$" + std::to_string(price)},
        {"already fitted", price, 1, false, ""},
    };
    for (const Case& c : cases) {
        // The flag is set before the shop opens, because the opening draws the button from it.
        level->special_powerup = c.special;
        open_shop(c.cash);
        ASSERT_NE(widget(frame::powerup), nullptr) << c.what;
        EXPECT_EQ(widget(frame::powerup)->enabled != 0, c.enabled) << c.what;
        EXPECT_EQ(text_at(kUpperPrice), c.price) << c.what;
        EXPECT_EQ(widget(frame::upgrade_all), nullptr) << c.what;
    }
    // The last case leaves the flag at 1, so it is put back to 0.
    level->special_powerup = 0;
}

}  // namespace
