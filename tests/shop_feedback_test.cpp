// What the shop tells a player who cannot pay: the purchase looks disabled, and a press on it
// says so on screen and with a sound, and takes nothing. What it shows besides: the price of new
// offers and the name of what the large view shows.
#include <gtest/gtest.h>

#include <functional>

#include "shop_fixture.h"

namespace {

// The points are screen positions to tap, unlike the sheet frames that find a button. Two
// purchases share each row: buying a ship and the stage boost use the upper one, repair and the
// spare life the lower one, so the shop's state decides what a tap there means.
const Vec2f kUpperRow{348, 151}, kLowerRow{348, 111}, kWeaponButton{362, 379}, kNewOffers{399, 550};
const Vec2f kDefenceOne{412, 455}, kDefenceTen{412, 421};

// Frames stand 107 apart from x 81, giving 81, 188 and 295. The fourth is set to 401 by hand,
// because the formula would give 402.
Vec2f offer_frame(int i) { return {i == 3 ? 401.0f : 81.0f + 107.0f * static_cast<float>(i), 626}; }

struct ShopFeedback : ShopFixture {
    // The platform's list of played sounds keeps growing during a test, so callers compare the
    // count before and after a tap instead of expecting a fixed number.
    int denials() const {
        int n = 0;
        for (auto& call : session.platform.audio->plays()) n += call.file == "sfx/deny.mp3" ? 1 : 0;
        return n;
    }
    // An empty notice reads as a single space, not as an empty string.
    std::string notice() const { return node->hud.notice_label->getString(); }
};

// Each case leaves the cash one short of a purchase, then gives it exactly what it costs.
TEST_F(ShopFeedback, APurchaseTheCashDoesNotCoverIsGreyedAndAPressOnItIsRefused) {
    struct Case {
        const char* what;
        // `button` is the sheet frame by which widget() finds the purchase, while `tap` is where
        // the press lands on screen. They use different coordinates and must name the same
        // purchase.
        Vec2f button, tap;
        // makes the own ship, opens the shop, selects what is bought; returns its price
        std::function<int(ShopFeedback&)> arrange;
    };
    const Case cases[] = {
        {"new offers",
         {0, 176},
         kNewOffers,
         [](ShopFeedback& t) {
             // The ship is made before the shop opens, since opening draws the shop from the
             // player's current ship.
             t.own_ship({{1, 0}});
             t.open_shop(0);
             return ShopState::kNewOffersPrice;
         }},
        {"buy ship", frame::buy, kUpperRow,
         [](ShopFeedback& t) {
             t.own_ship({{1, 0}});
             t.open_shop(0);
             t.node->button_manager->click_placeholder(3);
             return t.node->ship_price(*t.node->shop.offers[3]);
         }},
        {"one level of defence", frame::defence_one, kDefenceOne,
         [](ShopFeedback& t) {
             t.own_ship({{1, 0}});
             t.open_shop(0);
             return t.node->def_upgrade_price(0);
         }},
        {"ten levels of defence", frame::defence_ten, kDefenceTen,
         [](ShopFeedback& t) {
             t.own_ship({{1, 0}});
             t.open_shop(0);
             // The argument counts the levels beyond the first: 0 prices one level, 9 prices ten.
             return t.node->def_upgrade_price(9);
         }},
        {"repair of one hit point", frame::repair, kLowerRow,
         [](ShopFeedback& t) {
             // One hit point below the full 300 makes the smallest possible repair, so 31 in cash
             // buys nothing and 32 is just enough.
             t.own_ship({{1, 0}})->hp = 299;
             t.open_shop(0);
             return 32;
         }},
        {"a spare life", frame::life, kLowerRow,
         [](ShopFeedback& t) {
             t.own_ship({{1, 0}});
             // This overrides the spare life the loop hands out. With a full ship and no life
             // held, the lower row sells a life instead of a repair.
             t.level->lives = 0;
             t.open_shop(0);
             return t.node->new_life_cost();
         }},
        {"a weapon's next level", frame::upgrade, kWeaponButton,
         [](ShopFeedback& t) {
             t.own_ship({{t.add_weapon_type({0, 700}), 0}});
             t.open_shop(0);
             t.node->button_manager->click_weapon(0);
             return t.next_upgrade(0);
         }},
        {"another weapon", frame::trade, kWeaponButton,
         [](ShopFeedback& t) {
             int other = t.add_weapon_type({0});
             t.own_ship({{1, 0}});
             t.open_shop(0);
             t.node->button_manager->click_weapon(0);
             t.node->shop.browsed_type = other;
             // A trade costs three times the catalogue cost, here 3 * 100 = 300, with nothing
             // taken off for the weapon it replaces.
             return 3 * t.catalogue(other).cost;
         }},
        {"a weapon slot", frame::unlock, kWeaponButton,
         [](ShopFeedback& t) {
             t.own_ship({{1, 0}});
             t.open_shop(0);
             // The ship has a single mount in slot 0, so slot 1 is empty and can be unlocked.
             t.node->button_manager->click_weapon(1);
             return t.node->slot_price();
         }},
        {"the stage boost", frame::powerup, kUpperRow,
         [](ShopFeedback& t) {
             // A type with one level is at its top from the start. Eight such mounts leave nothing
             // to upgrade or unlock, which is when the boost is offered.
             int top = t.add_weapon_type({0});
             t.own_ship(std::vector<std::pair<int, int>>(8, {top, 0}));
             t.open_shop(0);
             return t.node->powerup_cost();
         }},
    };
    for (const Case& c : cases) {
        // All cases run on one fixture, so selections made by the previous case are dropped before
        // the next is arranged.
        node->shop.selected_offer = node->shop.selected_slot = node->shop.browsed_type = -1;
        level->lives = 1;
        int price = c.arrange(*this);
        // A price of zero or less could not be missed by one, and the case would prove nothing.
        ASSERT_GT(price, 0) << c.what;
        redraw_with_cash(price - 1);
        auto button = widget(c.button);
        ASSERT_NE(button, nullptr) << c.what;
        EXPECT_FALSE(button->enabled) << c.what;
        EXPECT_EQ(button->sprite->getColor(), button->disabled_colour) << c.what << " looks disabled";

        // These values are taken just before the tap, so any change afterwards comes from the
        // refused press.
        int before = denials();
        auto player = level->player;
        int hp = player->hp, max_hp = player->max_hp, slots = static_cast<int>(player->hardpoints.size());
        session.tap(c.tap.x, c.tap.y);
        EXPECT_EQ(level->cash, price - 1) << c.what;
        EXPECT_EQ(level->player, player) << c.what;
        EXPECT_EQ(player->hp, hp) << c.what;
        EXPECT_EQ(player->max_hp, max_hp) << c.what;
        EXPECT_EQ(static_cast<int>(player->hardpoints.size()), slots) << c.what;
        EXPECT_EQ(notice(), "NOT ENOUGH CASH") << c.what;
        // The notice may still show the same text from the case before, but the sound count has to
        // rise by one for this very press.
        EXPECT_EQ(denials(), before + 1) << c.what;

        // The limit is inclusive: cash equal to the price is enough. The button is looked up again
        // after the redraw.
        redraw_with_cash(price);
        ASSERT_NE(widget(c.button), nullptr) << c.what;
        EXPECT_TRUE(widget(c.button)->enabled) << c.what << " with exactly its price";
    }
}

TEST_F(ShopFeedback, TheNoticeGoesAfterAMomentAndWhatCashCannotBuyIsNotRefusedForCash) {
    level->wave_id = 7;
    // The type has power 12 while the wave is 7, which keeps it locked for now.
    int locked = add_weapon_type({0}, 12);
    own_ship({{1, 0}});
    open_shop(0);
    session.tap(kNewOffers.x, kNewOffers.y);
    ASSERT_EQ(notice(), "NOT ENOUGH CASH");
    session.frames(60);
    EXPECT_EQ(notice(), "NOT ENOUGH CASH");
    session.frames(60);
    EXPECT_EQ(notice(), " ") << "gone within two seconds";

    // a weapon that unlocks later is greyed whatever the cash, and says nothing about cash
    redraw_with_cash(1000000);
    node->button_manager->click_weapon(0);
    // Setting the browsed type directly changes only the shop's state, so draw_shop() has to
    // follow before the button shows it.
    node->shop.browsed_type = locked;
    node->draw_shop();
    ASSERT_FALSE(widget(frame::trade)->enabled);
    int before = denials();
    session.tap(kWeaponButton.x, kWeaponButton.y);
    // The trade would cost 300 and the cash is 1000000, so a refusal for lack of cash would be
    // wrong here. The press must be silent and leave the notice blank.
    EXPECT_EQ(denials(), before);
    EXPECT_EQ(notice(), " ");
    EXPECT_EQ(level->cash, 1000000);
}

TEST_F(ShopFeedback, NewOffersShowTheirPriceAndTheLargeViewIsNamedForWhatItShows) {
    own_ship({{1, 0}});
    open_shop(0);
    // The price is shown although the cash is 0.
    EXPECT_EQ(text_at({345, 550}), "$500");
    EXPECT_EQ(text_at({97, 504}), "YOUR SHIP");
    session.tap(offer_frame(2).x, offer_frame(2).y);
    ASSERT_EQ(node->shop.shown_ship, node->shop.offers[2]);
    EXPECT_EQ(text_at({97, 504}), "THE OFFER");
    // A second tap on the selected offer deselects it, and the large view returns to the player's
    // own ship.
    session.tap(offer_frame(2).x, offer_frame(2).y);
    EXPECT_EQ(text_at({97, 504}), "YOUR SHIP");
}

}  // namespace
