// The shop's purchases and selections, mostly tapped the way a player taps them.
#include <gtest/gtest.h>

#include "fx/Particle.h"
#include "shop_fixture.h"

namespace {

using ShopActions = ShopFixture;

// One position serves several buttons, depending on what the shop shows: the upper row is BUY
// SHIP, UPGRADE ALL or POWERUP, the lower row REPAIR or EXTRA LIFE, and the weapon button UPGRADE,
// TRADE or UNLOCK. A test therefore has to bring the shop into the right state before it taps.
const Vec2f kUpperRow{348, 151}, kLowerRow{348, 111}, kWeaponButton{362, 379};

void tap(support::Session& session, Vec2f at) { session.tap(at.x, at.y); }
// The frames are 107 apart, at 81, 188 and 295, but the last one sits at 401 and not at the 402
// the step would give.
Vec2f offer_frame(int i) { return {i == 3 ? 401.0f : 81.0f + 107.0f * static_cast<float>(i), 626}; }
// Slots fill two columns row by row, even ones on the left, with rows 42 apart going down. Slot 3
// is in the right column of the second row, at (377, 292).
Vec2f slot(int i) { return {i % 2 == 0 ? 237.0f : 377.0f, 334.0f - 42.0f * static_cast<float>(i / 2)}; }

// Matches particles by the ship they belong to, so effects around another ship do not count. A
// successful purchase shows up as 32 in the tests below.
int rings_around(const Level& level, const std::shared_ptr<Ship>& ship) {
    int n = 0;
    for (auto& particle : level.particles) n += particle->ship == ship ? 1 : 0;
    return n;
}

// An offer costs three times its value less the value of the own ship, so a valuable own ship
// turns the price negative and the player is paid. After the trade the roles swap in the same
// formula. With values of 1000 for the old ship and 100 for the offer, the trade pays 700, and
// buying the old ship back would cost 3000 - 100 = 2900.
TEST_F(ShopActions, BuyingACheaperOfferPaysTheDifferenceAndOffersTheOldShipInItsFrame) {
    auto old_ship = own_ship({{12, 6}, {12, 6}});  // worth far more than three first-stage offers
    open_shop(0);
    tap(session, offer_frame(1));
    ASSERT_EQ(node->shop.shop_mode, 2);
    auto bought = node->shop.offers[1];
    int price = 3 * bought->value - old_ship->value;
    // The labels below are built from -price behind a plus sign, so the test makes sense only for
    // a negative price.
    ASSERT_LT(price, 0);
    EXPECT_EQ(text_at({215, 150}), "+$" + std::to_string(-price)) << "the trade pays the player";
    EXPECT_EQ(text_at({80 + 107, 593}), "+$" + std::to_string(-price));
    tap(session, kUpperRow);  // BUY SHIP
    EXPECT_EQ(level->cash, -price);
    EXPECT_EQ(level->player, bought);
    EXPECT_EQ(node->shop.shown_ship, bought);
    EXPECT_EQ(node->shop.offers[1], old_ship);
    EXPECT_EQ(node->shop.shop_mode, 0);
    EXPECT_EQ(node->shop.selected_offer, -1);
    EXPECT_EQ(node->shop.preview_ship, nullptr);
    EXPECT_EQ(bought->x, 94) << "the new ship is in the large view";
    EXPECT_EQ(old_ship->x, 64 + 106);
    EXPECT_EQ(old_ship->y, 639);
    EXPECT_EQ(text_at({80 + 107, 593}), "$" + std::to_string(3 * old_ship->value - bought->value));
}

// The purchase is called directly instead of tapped, so the refusal must come from buy_ship itself
// and not from a button that is missing or disabled.
TEST_F(ShopActions, AnOfferDearerThanTheCashIsNotBought) {
    own_ship({{1, 0}});
    open_shop(0);
    tap(session, offer_frame(2));
    auto offer = node->shop.offers[2];
    int price = 3 * offer->value - level->player->value;
    ASSERT_GT(price, 0);
    redraw_with_cash(price - 1);
    // A copy, not a reference: the comparison at the end would otherwise hold the list against
    // itself and pass after any redraw.
    auto shown = node->buttons;
    node->button_manager->buy_ship();
    EXPECT_NE(level->player, offer);
    EXPECT_EQ(level->cash, price - 1);
    EXPECT_EQ(node->buttons, shown) << "nothing is redrawn";
}

// Frames hold their ships at 64 + 106 * i, and the large view is at 94. A selected offer moves to
// the large view while a copy takes its place in the frame, so choosing another offer has to send
// the first one back and make a new copy. Tapping the selected frame again undoes it all.
TEST_F(ShopActions, SelectingAnOfferShowsItAndSelectingItAgainReturnsToTheOwnShip) {
    auto own = own_ship({{1, 0}});
    open_shop(0);
    tap(session, offer_frame(0));
    auto first_copy = node->shop.preview_ship;
    ASSERT_NE(first_copy, nullptr);
    EXPECT_EQ(node->shop.shown_ship, node->shop.offers[0]);
    EXPECT_EQ(node->shop.offers[0]->x, 94) << "the offer in the large view";
    EXPECT_EQ(first_copy->x, 64) << "its copy in its frame";
    EXPECT_EQ(own->x, 10000) << "the own ship out of sight";

    tap(session, offer_frame(3));
    EXPECT_EQ(node->shop.shown_ship, node->shop.offers[3]);
    EXPECT_NE(node->shop.preview_ship, first_copy);
    EXPECT_EQ(node->shop.offers[0]->x, 64) << "back in its frame";

    tap(session, offer_frame(3));
    EXPECT_EQ(node->shop.shown_ship, own);
    EXPECT_EQ(node->shop.shop_mode, 0);
    EXPECT_EQ(node->shop.selected_offer, -1);
    EXPECT_EQ(own->x, 94);
    EXPECT_EQ(node->shop.offers[3]->x, 64 + 106 * 3);
}

// With 499 the tap changes nothing, and with exactly 500 it leaves 0. An offer is selected before
// the paid tap, because replacing the list has to clear the selection and its copy too; otherwise
// the shop would go on showing a ship that is no longer on offer.
TEST_F(ShopActions, NewOffersCostFiveHundred) {
    own_ship({{1, 0}});
    open_shop(499);
    // The copy shares ownership of the old offers and keeps them alive, so a new ship cannot turn
    // up at an old address and spoil the comparison below.
    auto before = node->shop.offers;
    tap(session, {399, 550});
    EXPECT_EQ(node->shop.offers, before);
    EXPECT_EQ(level->cash, 499);

    redraw_with_cash(500);
    tap(session, offer_frame(1));
    tap(session, {399, 550});
    EXPECT_EQ(level->cash, 0);
    ASSERT_EQ(node->shop.offers.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(node->shop.offers[i], before[i]);
    EXPECT_EQ(node->shop.shown_ship, level->player);
    EXPECT_EQ(node->shop.shop_mode, 0);
    EXPECT_EQ(node->shop.selected_offer, -1) << "the selected offer went with the others";
    EXPECT_EQ(node->shop.preview_ship, nullptr);
}

// A slot open on the selected offer goes with it: no view of a weapon the own ship lacks.
TEST_F(ShopActions, NewOffersCloseASlotOpenOnTheSelectedOffer) {
    own_ship({{1, 0}});
    open_shop(500);
    tap(session, offer_frame(1));
    tap(session, slot(0));
    // Confirms that the weapon view did open; without it the checks for missing widgets would pass
    // on a view that never existed.
    ASSERT_NE(widget(frame::back), nullptr);
    tap(session, {399, 550});  // NEW OFFERS
    EXPECT_EQ(node->shop.selected_slot, -1);
    EXPECT_EQ(node->shop.mounted_type, -1);
    EXPECT_EQ(node->shop.browsed_type, -1);
    // The loop variable has the same name as the scope in the list, which is legal because a name
    // before :: is not looked up among variables.
    for (Vec2f frame : {frame::back, frame::next, frame::previous, frame::unlock, frame::upgrade, frame::trade})
        EXPECT_EQ(widget(frame), nullptr);
    EXPECT_EQ(text_at({173, 482}), level->player->name) << "the own ship's summary is back";
}

// A point of repair costs 32, as the whole 10 points cost 320. Cash of 100 pays for three points,
// so 96 is charged and 4 stays with the player. When not even one point can be paid, the label
// shows the full price instead of 0, and the tap takes nothing and draws no rings.
TEST_F(ShopActions, RepairCoversWhatTheCashPaysFor) {
    struct Case {
        const char* what;
        int cash, hp, hp_after, cash_after;
        const char* shown;
    };
    const Case cases[] = {
        {"a third of the damage, charged for the points given", 100, 290, 293, 4, "$96"},
        {"the whole repair", 1000, 290, 300, 1000 - 320, "$320"},
        {"short of one point: nothing is taken", 31, 290, 290, 31, "$320"},
        {"no cash", 0, 290, 290, 0, "$320"},
    };
    for (const Case& c : cases) {
        auto own = own_ship({{1, 0}}, 300);
        own->hp = c.hp;
        open_shop(c.cash);
        EXPECT_EQ(text_at({215, 111}), c.shown) << c.what;
        tap(session, kLowerRow);  // REPAIR
        EXPECT_EQ(own->hp, c.hp_after) << c.what;
        EXPECT_EQ(level->cash, c.cash_after) << c.what;
        EXPECT_EQ(rings_around(*level, own), c.hp_after > c.hp ? 32 : 0) << c.what;
    }
}

// A level is worth 30 hit points, so ten add 300. The first case is one short of the 44949 for all
// ten, and although nine would be affordable none is bought. Near the top the button covers just
// the levels that are left: from 94 it buys four for their summed price of 743306 and stops at 98.
TEST_F(ShopActions, TenDefenceLevelsAreBoughtOnlyWhenAllTenAreCovered) {
    struct Case {
        const char* what;
        int max_hp, cash, max_hp_after, cash_after;
    };
    const Case cases[] = {
        {"cash for nine levels", 29, 44948, 29, 44948},
        {"cash for ten", 29, 44949, 29 + 300, 0},
        {"four levels left below the top", 94 * 30, 183045 + 184900 + 186754 + 188607, 98 * 30, 0},
    };
    for (const Case& c : cases) {
        auto own = own_ship({{1, 0}}, c.max_hp);
        open_shop(c.cash);
        tap(session, {412, 421});  // +10
        EXPECT_EQ(own->max_hp, c.max_hp_after) << c.what;
        EXPECT_EQ(own->hp, c.max_hp) << "the new capacity is to be repaired";
        EXPECT_EQ(level->cash, c.cash_after) << c.what;
    }
}

// The cheapest next upgrade is taken again and again while the cash lasts. From 400 the second
// weapon rises for 110 and then 155, leaving 135, which covers neither the 200 of the first weapon
// nor the 400 of the second. The label shows that sum, 265, not the cash at hand.
TEST_F(ShopActions, UpgradeAllChargesExactlyTheShownPrice) {
    int a = add_weapon_type({0, 200, 300});
    int b = add_weapon_type({0, 110, 155, 400});
    auto own = own_ship({{a, 0}, {b, 0}});
    open_shop(400);
    EXPECT_EQ(text_at({215, 150}), "$265");
    tap(session, kUpperRow);  // UPGRADE ALL
    EXPECT_EQ(level->cash, 400 - 265);
    EXPECT_EQ(weapon_level(0), 0);
    EXPECT_EQ(weapon_level(1), 2);
    EXPECT_EQ(rings_around(*level, own), 32);
}

// Cash for exactly one upgrade makes the tie visible: only the weapon in the earlier mount may
// rise.
TEST_F(ShopActions, UpgradeAllTakesTheEarlierOfTwoEqualPrices) {
    int same = add_weapon_type({0, 100, 100});
    own_ship({{same, 0}, {same, 0}});
    open_shop(100);
    tap(session, kUpperRow);
    EXPECT_EQ(weapon_level(0), 1);
    EXPECT_EQ(weapon_level(1), 0);
    EXPECT_EQ(level->cash, 0);
}

// One dollar decides between refusal and purchase. The slot stays selected through the redraw, so
// the second tap lands on the same UPGRADE button without opening the view again.
TEST_F(ShopActions, UpgradingOneWeaponFromItsView) {
    auto own = own_ship({{1, 2}, {2, 2}});
    int cost = next_upgrade(1);
    open_shop(cost - 1);
    tap(session, slot(1));
    EXPECT_EQ(text_at({289, 378}), "$" + std::to_string(cost));
    tap(session, kWeaponButton);  // UPGRADE, refused
    EXPECT_EQ(weapon_level(1), 2);
    EXPECT_EQ(level->cash, cost - 1);
    EXPECT_EQ(node->hud.notice_label->getString(), "NOT ENOUGH CASH");

    redraw_with_cash(cost);
    // Set below zero beforehand, so that the check after the purchase proves a reset and not just
    // a timer that was never running.
    own->hardpoints[1]->weapon->cooldown_timer = -3;
    tap(session, kWeaponButton);
    EXPECT_EQ(weapon_level(1), 3);
    EXPECT_EQ(level->cash, 0);
    EXPECT_EQ(node->hud.shown_score, 0) << "the cash label is rewritten";
    EXPECT_GE(own->hardpoints[1]->weapon->cooldown_timer, 0) << "the upgraded weapon fires at once";
    EXPECT_EQ(rings_around(*level, own), 32);
}

// Opening a slot starts browsing at the mounted type, here 1. Two steps back pass 0 and wrap to
// the last entry, and one step forward returns to 0.
TEST_F(ShopActions, BrowsingWrapsAroundTheCatalogue) {
    own_ship({{1, 0}});
    open_shop(0);
    tap(session, slot(0));
    EXPECT_EQ(node->shop.browsed_type, 1);
    EXPECT_EQ(node->shop.mounted_type, 1);
    int last = static_cast<int>(level->weapon_types.size()) - 1;
    tap(session, {178, 422});  // previous
    tap(session, {178, 422});
    EXPECT_EQ(node->shop.browsed_type, last);
    tap(session, {438, 422});  // next
    EXPECT_EQ(node->shop.browsed_type, 0);
    tap(session, {52, 150});  // back
    EXPECT_EQ(node->shop.selected_slot, -1);
}

// The price is three times the catalogue cost, and the level 4 of the old weapon is not carried
// over: the new one starts at 0.
TEST_F(ShopActions, TradingReplacesTheWeaponInTheSelectedSlot) {
    level->wave_id = 5;  // Twinbolt is unlocked
    own_ship({{1, 4}});
    int price = 3 * catalogue(2).cost;
    open_shop(price);
    tap(session, slot(0));
    tap(session, kWeaponButton);  // TRADE with the mounted type browsed: nothing
    EXPECT_EQ(level->cash, price);
    tap(session, {438, 422});  // next: Twinbolt
    EXPECT_EQ(text_at({289, 378}), "$" + std::to_string(price));
    tap(session, kWeaponButton);
    EXPECT_EQ(level->cash, 0);
    auto& hardpoint = level->player->hardpoints[0];
    EXPECT_EQ(hardpoint->weapon_id, 2);
    EXPECT_EQ(weapon_type(0), 2);
    EXPECT_EQ(weapon_level(0), 0);
    // The mount and its weapon point at each other, so a replaced weapon needs its link back to
    // the mount set anew.
    EXPECT_EQ(hardpoint->weapon->hardpoint.lock(), hardpoint);
    EXPECT_EQ(hardpoint->weapon->type, level->weapon_types[2]);
}

TEST_F(ShopActions, UnlockingASlotAddsAMountForItsPrice) {
    level->player = Ship::generate(10, level, 0, 1);
    Level::ship_init(level);
    size_t mounts = level->player->hardpoints.size();
    // The ship is generated, so its mount count is not fixed by the test. With all eight slots in
    // use there would be no locked slot to tap.
    ASSERT_LT(mounts, 8u);
    // The price is asked for before the shop opens, so the shown ship has to be set by hand first.
    node->shop.shown_ship = level->player;
    int price = node->slot_price();
    open_shop(price);
    tap(session, slot(static_cast<int>(mounts)));
    EXPECT_EQ(text_at({289, 378}), "$" + std::to_string(price));
    tap(session, kWeaponButton);  // UNLOCK
    EXPECT_EQ(level->player->hardpoints.size(), mounts + 1);
    EXPECT_EQ(level->cash, 0);
    EXPECT_EQ(level->player->hardpoints.back()->weapon->upgrade_level, 0);
}

// Cash for three lives means that 2 * price is left after the first, so the second attempt can
// fail only because a life is already held. It calls the handler directly, whatever button is
// shown by then.
TEST_F(ShopActions, TheSpareLifeOnlyWhileNoneIsHeld) {
    own_ship({{1, 0}});
    int price = 206875;  // at wave 0
    open_shop(3 * price);
    tap(session, kLowerRow);  // EXTRA LIFE
    EXPECT_EQ(level->lives, 1);
    EXPECT_EQ(level->cash, 2 * price);
    node->button_manager->click_life();
    EXPECT_EQ(level->lives, 1);
    EXPECT_EQ(level->cash, 2 * price);
}

// Eight mounts with single-level weapons leave nothing to upgrade, which brings POWERUP to the
// upper row. The cash covers two, so it is the flag that stops the second purchase and not the
// price.
TEST_F(ShopActions, ThePowerupFitsTwoMountsOnce) {
    int top = add_weapon_type({0});
    own_ship(std::vector<std::pair<int, int>>(8, {top, 0}));
    int price = node->powerup_cost();
    open_shop(2 * price);
    tap(session, kUpperRow);  // POWERUP
    EXPECT_EQ(level->special_powerup, 1);
    EXPECT_EQ(level->player->hardpoints.size(), 10u);
    EXPECT_EQ(level->cash, price);
    node->button_manager->click_powerup();
    EXPECT_EQ(level->cash, price);
    EXPECT_EQ(level->player->hardpoints.size(), 10u);
}

// The two extra mounts belong to the stage, not to the ship. On a trade the old ship drops from 10
// back to 8 and the bought one gains two, and taking the boost away at the end must remove exactly
// those two.
TEST_F(ShopActions, TheStageBoostMovesToABoughtShip) {
    int top = add_weapon_type({0});
    auto old_ship = own_ship(std::vector<std::pair<int, int>>(8, {top, 0}));
    open_shop(100000000);
    tap(session, kUpperRow);  // POWERUP
    ASSERT_EQ(old_ship->hardpoints.size(), 10u);
    tap(session, offer_frame(2));
    auto bought = node->shop.offers[2];
    // Counted before the purchase, because buying adds the two boosted mounts to this same ship.
    size_t own_mounts = bought->hardpoints.size();
    tap(session, kUpperRow);  // BUY SHIP
    ASSERT_EQ(level->player, bought);
    EXPECT_EQ(old_ship->hardpoints.size(), 8u) << "the old ship goes back on offer without the boost";
    EXPECT_EQ(bought->hardpoints.size(), own_mounts + 2);
    EXPECT_EQ(level->special_powerup, 1);
    level->remove_special_powerup();  // the end of the stage
    EXPECT_EQ(bought->hardpoints.size(), own_mounts) << "the bought ship keeps every mount of its own";
}

// Each tap flips the mode, and the change also resets the weapon's cooldown, which is set to -2
// first so that the reset can be seen.
TEST_F(ShopActions, TheFiringModeSwitchesOnTheOwnShip) {
    auto own = own_ship({{1, 0}, {1, 0}});
    open_shop(0);
    own->hardpoints[0]->weapon->cooldown_timer = -2;
    tap(session, {97, 198});
    EXPECT_EQ(own->stagger, 1);
    EXPECT_GE(own->hardpoints[0]->weapon->cooldown_timer, 0);
    tap(session, {97, 198});
    EXPECT_EQ(own->stagger, 0);
}

}  // namespace
