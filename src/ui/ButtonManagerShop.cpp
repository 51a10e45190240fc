// The shop's widget actions: selections, and purchases that check the cash, charge it,
// change the ship or the run, and rebuild the screen.
#include "app/LevelNode.h"
#include "engine/Log.h"
#include "fx/Particle.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

namespace {

constexpr int kNewOffersPrice = ShopState::kNewOffersPrice;
constexpr int kDefenceStep = 30;
constexpr int kUpgradeAllSteps = 65;
const Vec3f kUpgradeGreen{9, 188, 9};
const Vec3f kDefenceRed{237, 20, 9};
const Vec3f kRepairRed{188, 32, 45};

// The cash label shows the new amount on the next frame.
void charge(LevelNode& scene, int amount) {
    scene.level->cash -= amount;
    scene.hud.shown_score = 0;
}

// A purchase that took effect flares a ring around the player's ship.
void ring(LevelNode& scene, float lifetime, float scale, Vec3f colour) {
    if (auto& player = scene.level->player)
        Particle::generate_circle(player, scene.level, 32, lifetime, scale, colour, colour);
}

// A changed armament fires at once, so the preview shows it straight away.
void restart_cooldowns(const std::shared_ptr<Ship>& ship) {
    if (!ship) return;
    for (auto& hardpoint : ship->hardpoints)
        if (hardpoint->weapon) hardpoint->weapon->cooldown_timer = 0;
}

// The mount whose next level is cheapest, the earlier one on ties; -1 when none is left. The
// boost's mounts are left out: they leave at the stage's end.
int cheapest_upgrade(const Level& level, const Ship& ship) {
    int found = -1, best = 0;
    for (size_t i = 0; i < ship.hardpoints.size(); ++i) {
        if (level.is_special_mount(*ship.hardpoints[i])) continue;
        auto& weapon = ship.hardpoints[i]->weapon;
        int cost = weapon ? weapon->upgradeCost(1) : 0;
        if (cost > 0 && (found < 0 || cost < best)) {
            found = static_cast<int>(i);
            best = cost;
        }
    }
    return found;
}

}  // namespace

void ButtonManager::click_placeholder(int offer) {
    auto& s = *scene;
    if (offer == s.shop.selected_offer) {
        s.shop.selected_offer = -1;
        s.shop.shown_ship = s.level->player;
        s.shop.preview_ship.reset();
        s.shop.shop_mode = 0;
    } else {
        if (offer < 0 || offer >= static_cast<int>(s.shop.offers.size())) return;
        s.shop.selected_offer = offer;
        s.shop.shown_ship = s.shop.offers[static_cast<size_t>(offer)];
        s.shop.preview_ship = s.shop.shown_ship->clone(-1);
        s.shop.shop_mode = 2;
    }
    s.shop.selected_slot = s.shop.mounted_type = s.shop.browsed_type = -1;
    s.draw_shop();
}

void ButtonManager::buy_ship() {
    auto& s = *scene;
    auto& player = s.level->player;
    if (s.shop.selected_offer < 0 || s.shop.selected_offer >= static_cast<int>(s.shop.offers.size()) ||
        !s.shop.shown_ship || !player)
        return;
    int price = s.ship_price(*s.shop.shown_ship);
    if (s.level->cash < price) return;
    charge(s, price);  // a ship worth less than a third of the old one pays out the difference
    // the stage's two boost mounts move to the new ship: left on the old one, the stage end
    // would take two of the new ship's own mounts instead
    bool boosted = s.level->special_powerup == 1;
    if (boosted) s.level->remove_special_powerup();
    s.shop.offers[static_cast<size_t>(s.shop.selected_offer)] = player;  // the old ship can be bought back
    player = s.shop.shown_ship;
    if (boosted) s.level->add_special_powerup();
    s.shop.preview_ship.reset();
    s.shop.shop_mode = 0;
    s.shop.selected_offer = -1;
    s.draw_shop();
}

void ButtonManager::refresh_tradeins() {
    auto& s = *scene;
    if (s.level->cash < kNewOffersPrice) return;
    charge(s, kNewOffersPrice);
    s.shop.offers.clear();
    s.generate_ships();
    for (auto& offer : s.shop.offers) offer->init(s.level, true);
    s.shop.shown_ship = s.level->player;
    s.shop.shop_mode = 0;
    // the selected offer is gone with the others
    s.shop.selected_offer = -1;
    s.shop.preview_ship.reset();
    // so is a slot open on it: its weapon view would show a ship no longer on offer
    s.shop.selected_slot = s.shop.mounted_type = s.shop.browsed_type = -1;
    s.draw_shop();
}

void ButtonManager::shop_mode() {
    auto& s = *scene;
    if (!s.shop.shown_ship) return;
    s.shop.shown_ship->stagger = s.shop.shown_ship->stagger == 0 ? 1 : 0;
    restart_cooldowns(s.shop.shown_ship);
    s.draw_shop();
}

void ButtonManager::click_weapon(int slot) {
    auto& s = *scene;
    if (slot == s.shop.selected_slot) {
        s.shop.selected_slot = -1;
        s.shop.mounted_type = -1;
    } else {
        s.shop.selected_slot = slot;
        s.shop.mounted_type = -1;
        s.shop.browsed_type = -1;
    }
    s.draw_shop();
}

void ButtonManager::shop_back() {
    scene->shop.selected_slot = -1;
    scene->shop.mounted_type = -1;
    scene->draw_shop();
}

void ButtonManager::shop_next() {
    auto& s = *scene;
    int count = static_cast<int>(s.level->weapon_types.size());
    if (count == 0) return;
    s.shop.browsed_type = s.shop.browsed_type + 1 >= count ? 0 : s.shop.browsed_type + 1;
    s.draw_shop();
}

void ButtonManager::shop_previous() {
    auto& s = *scene;
    int count = static_cast<int>(s.level->weapon_types.size());
    if (count == 0) return;
    s.shop.browsed_type = s.shop.browsed_type - 1 < 0 ? count - 1 : s.shop.browsed_type - 1;
    s.draw_shop();
}

void ButtonManager::trade_weapon() {
    auto& s = *scene;
    auto& types = s.level->weapon_types;
    if (s.shop.browsed_type == -1 || s.shop.browsed_type == s.shop.mounted_type) return;
    if (s.shop.browsed_type < 0 || s.shop.browsed_type >= static_cast<int>(types.size()) || !s.shop.shown_ship) return;
    int slot = s.shop.selected_slot;
    int price = 3 * types[static_cast<size_t>(s.shop.browsed_type)]->cost;
    auto& hardpoints = s.shop.shown_ship->hardpoints;
    bool tradeable = slot >= 0 && slot < static_cast<int>(hardpoints.size()) &&
                     !s.level->is_special_mount(*hardpoints[static_cast<size_t>(slot)]);
    if (tradeable && s.level->cash >= price) {
        charge(s, price);
        auto& hardpoint = hardpoints[static_cast<size_t>(slot)];
        hardpoint->load(s.shop.browsed_type);
        hardpoint->weapon->hardpoint = hardpoint;
        hardpoint->weapon->load(s.shop.browsed_type, 0);
    }
    s.draw_shop();
}

void ButtonManager::unlock_slot() {
    auto& s = *scene;
    int price = s.slot_price();
    // a price of 0 means every slot is taken
    if (price > 0 && s.level->cash >= price && s.shop.shown_ship) {
        charge(s, price);
        Ship::add_hardpoint(s.shop.shown_ship, 0, 0, 0, 0, true, false);
    }
    s.draw_shop();
}

void ButtonManager::upgrade_weapon() {
    scene->doUpgrade(scene->shop.selected_slot, true);
    restart_cooldowns(scene->shop.shown_ship);
}

void ButtonManager::click_upgradeall() {
    auto& s = *scene;
    if (s.max_upgrade_price() != 0) {
        for (int i = 0; i < kUpgradeAllSteps; ++i) {
            int slot = s.shop.shown_ship ? cheapest_upgrade(*s.level, *s.shop.shown_ship) : -1;
            if (slot < 0 || !s.doUpgrade(slot, false)) break;
        }
        ring(s, 0.6f, 0.5f, kUpgradeGreen);
    }
    restart_cooldowns(s.shop.shown_ship);
    s.draw_shop();
}

void ButtonManager::def_upgrade(int count) {
    auto& s = *scene;
    int batch = count < 2 ? 0 : s.def_upgrade_price(9);
    if (s.level->cash >= batch && s.shop.shown_ship) {
        for (int i = 0; i < count; ++i) {
            int price = s.def_upgrade_price(0);
            if (price == 0 || s.level->cash < price) continue;
            charge(s, price);
            s.shop.shown_ship->max_hp += kDefenceStep;  // hp stays: the new capacity can be repaired
        }
        ring(s, 0.5f, 0.5f, kDefenceRed);
    }
    s.draw_shop();
}

// The repair covers every missing hit point the cash pays for, whatever the button asks, and
// charges only for the points it gives.
void ButtonManager::hp_restore(int) {
    auto& s = *scene;
    auto& player = s.level->player;
    if (!player || player->hp >= player->max_hp) return;
    int points = s.repair_points();
    if (points < 1) return;
    charge(s, s.repair_price());  // the price of exactly these points
    ring(s, 0.5f, 0.3f, kRepairRed);
    player->hp += points;
    s.draw_shop();
}

void ButtonManager::click_life() {
    auto& s = *scene;
    int price = s.new_life_cost();
    if (s.level->cash >= price && s.level->lives == 0) {
        charge(s, price);
        s.level->lives = 1;
    }
    s.draw_shop();
}

void ButtonManager::click_powerup() {
    auto& s = *scene;
    int price = s.powerup_cost();
    if (s.level->cash >= price && s.level->special_powerup == 0) {
        charge(s, price);
        s.level->add_special_powerup();
    }
    s.draw_shop();
}
