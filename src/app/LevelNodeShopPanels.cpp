// The shop's panels: the examined ship's numbers and the purchase rows, the upgrade-all or
// powerup offer, and the weapon view of a selected slot. They decide which purchase buttons
// exist and whether they are enabled; the purchases themselves check the cash again.
#include <algorithm>
#include <string>

#include "app/LevelNode.h"
#include "app/ShopLabels.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

using namespace shop_labels;

namespace {

constexpr int kSlotButtons = 8;
const Vec2f kUpperRowPrice{215, 150};
const Vec2f kLowerRowPrice{215, 111};
const Vec2f kWeaponPrice{289, 378};

std::shared_ptr<Weapon> weapon_in(const Ship& ship, int slot) {
    if (slot < 0 || slot >= static_cast<int>(ship.hardpoints.size())) return nullptr;
    return ship.hardpoints[static_cast<size_t>(slot)]->weapon;
}

// A slot holding one of the stage boost's mounts: nothing is bought for it, it leaves with the stage.
bool boost_slot(const LevelNode& scene) {
    auto& ship = *scene.shop.shown_ship;
    int slot = scene.shop.selected_slot;
    if (slot < 0 || slot >= static_cast<int>(ship.hardpoints.size())) return false;
    return scene.level->is_special_mount(*ship.hardpoints[static_cast<size_t>(slot)]);
}

// Damage per second of one upgrade level, and whether its bullets do more than hit once.
std::string firing_strength(const WeaponUpgrade& upgrade) {
    int n = static_cast<int>(upgrade.bullets.size());
    int damage = 0;
    bool extra = false;
    for (auto& bullet : upgrade.bullets) {
        damage += bullet->damage;
        extra = extra || bullet->explode != 0 || bullet->passthrough != 0;
    }
    int average = n > 0 ? damage / n : 0;
    int dps = upgrade.cooldown > 0 ? static_cast<int>(static_cast<float>(n * average) / upgrade.cooldown) : 0;
    return "DPS: " + std::to_string(dps) + (extra ? "+" : "");
}

// The examined ship's name and its three numbers.
void draw_summary(LevelNode& scene) {
    Ship& s = *scene.shop.shown_ship;
    add(scene, kSmall, s.name, {173, 482}, kLeft)->setMaxLineWidth(200);
    stat(scene, kSmall, weapon_levels(s), {185, 460}, {189, 57, 57});
    stat(scene, kSmall, scene.def_score(scene.shop.shown_ship), {185, 435}, {66, 57, 189});
    stat(scene, kSmall, static_cast<int>(s.hardpoints.size()), {185, 411}, {76, 189, 57});
}

// An offer selected: its price and the buy button. The own ship: repair, or else a spare life.
void draw_purchase_rows(LevelNode& scene) {
    auto& manager = *scene.button_manager;
    Ship& s = *scene.shop.shown_ship;
    if (scene.shop.shop_mode == 2) {
        price(scene, kLarge, scene.ship_price(s), kUpperRowPrice);
        scene.buttons.push_back(manager.shop_buy_button());
        scene.buttons.push_back(manager.shop_hp_button(100, 0));
    } else if (s.hp < s.max_hp) {
        int repair = scene.repair_price();
        price(scene, kLarge, repair, kLowerRowPrice);
        scene.buttons.push_back(manager.for_price(manager.shop_hp_button(100, 1), repair));
    } else if (scene.shop.shown_ship == scene.level->player && scene.level->lives == 0) {
        int life = scene.new_life_cost();
        price(scene, kLarge, life, kLowerRowPrice);
        scene.buttons.push_back(manager.for_price(manager.shop_life_button(1), life));
    } else {
        scene.buttons.push_back(manager.shop_hp_button(100, 0));
    }
}

// Levels on offer the cash does not cover are refused; at the top there is nothing to offer.
void draw_defence(LevelNode& scene) {
    auto& manager = *scene.button_manager;
    int on_offer = 0, one = 0, ten = 0;
    if (scene.shop.shop_mode != 2) {
        one = scene.def_upgrade_price(0);
        ten = scene.def_upgrade_price(9);
        engine::out() << "Def: " << one << " def 10: " << ten << std::endl;
        if (one != 0) {
            price(scene, kSmall, one, {370, 453});
            price(scene, kSmall, ten, {370, 419});
            on_offer = 1;
        }
    }
    auto single = manager.shop_def_button(1, on_offer), batch = manager.shop_def_button(10, on_offer);
    if (on_offer) {
        single = manager.for_price(single, one);
        batch = manager.for_price(batch, ten);
    }
    for (auto& widget : {manager.shop_defence_label(), single, batch, manager.shop_atk_label(),
                         manager.shop_def_label(), manager.shop_slots_label()})
        scene.buttons.push_back(widget);
}

void draw_video_offer(LevelNode& scene) {
    if (scene.shop.video_offer) {
        add(scene, kSmall, "+$" + std::to_string(scene.ad_reward()), {175, 550}, kRight);
        scene.buttons.push_back(scene.button_manager->watch_ad_button(1));
    } else {
        scene.buttons.push_back(scene.button_manager->watch_ad_button(0));
    }
}

struct WeaponText {
    std::string title, body;
};

// A slot without a weapon can be bought on the own ship only.
WeaponText empty_slot_text(LevelNode& scene) {
    if (scene.shop.shown_ship != scene.level->player)
        return {"Empty weapon slot", "When you've bought this ship, you can unlock another weapon slot here for a fee"};
    int cost = scene.slot_price();
    price(scene, kSmall, cost, kWeaponPrice);
    scene.buttons.push_back(scene.button_manager->for_price(scene.button_manager->shop_unlock_button(), cost));
    return {"Empty weapon slot", "You can upgrade your ship by unlocking another weapon slot here"};
}

// The mounted weapon offers its next level; another type offers a trade once it is unlocked.
void draw_weapon_purchase(LevelNode& scene, const WeaponType& type, const Weapon* mounted, int waves_to_unlock) {
    auto& manager = *scene.button_manager;
    if (mounted) {
        int cost = mounted->upgradeCost(1);
        if (cost == 0) return;  // at its top level
        price(scene, kSmall, cost, kWeaponPrice);
        scene.buttons.push_back(manager.for_price(manager.shop_upgrade_button(), cost));
        return;
    }
    if (waves_to_unlock >= 1) {
        scene.buttons.push_back(manager.shop_trade_button(false));
        return;
    }
    price(scene, kSmall, 3 * type.cost, kWeaponPrice);
    scene.buttons.push_back(manager.for_price(manager.shop_trade_button(true), 3 * type.cost));
}

// The browsed type: the mounted weapon at its level with its strength, or another type with
// the waves until it unlocks.
WeaponText weapon_text(LevelNode& scene, const WeaponType& type) {
    bool current = scene.shop.browsed_type == scene.shop.mounted_type;
    auto weapon = current ? weapon_in(*scene.shop.shown_ship, scene.shop.selected_slot) : nullptr;
    WeaponText text;
    text.title = type.full_name + " L" + std::to_string(weapon ? weapon->upgrade_level + 1 : 1);
    text.body = type.description + "\n\n";
    if (weapon && weapon->getUpgrade()) text.body += firing_strength(*weapon->getUpgrade()) + "\n\n";
    if (boost_slot(scene)) {
        text.body += "Stage boost: this mount leaves your ship when the stage ends.";
        return text;
    }
    int waves_to_unlock = type.power - scene.level->wave_id;
    if (waves_to_unlock >= 1 && !current) text.body += "Unlocks in " + std::to_string(waves_to_unlock) + " waves ";
    text.body += "\n\n";
    if (scene.shop.shown_ship == scene.level->player && (weapon || !current))
        draw_weapon_purchase(scene, type, weapon.get(), waves_to_unlock);
    return text;
}

}  // namespace

void LevelNode::draw_prices() {
    if (!shop.shown_ship || !level->player) return;
    if (shop.shop_mode == 0 || shop.shop_mode == 2) {
        if (shop.selected_slot == -1) draw_summary(*this);
        draw_purchase_rows(*this);
    }
    if (shop.selected_slot == -1) draw_defence(*this);
    draw_video_offer(*this);
}

void LevelNode::draw_upgrade_button(int show) {
    if (!show) return;
    auto& manager = *button_manager;
    int total = max_upgrade_price();
    engine::out() << "max upgrade price " << total << std::endl;
    if (total != 0) {
        price(*this, kLarge, total, kUpperRowPrice);
        buttons.push_back(manager.shop_upgradeall_button(1));
        return;
    }
    auto& player = level->player;
    if (player && player->hardpoints.size() == kSlotButtons && level->special_powerup == 0) {
        int cost = powerup_cost();
        price(*this, kLarge, cost, kUpperRowPrice);
        buttons.push_back(manager.for_price(manager.shop_powerup_button(1), cost));
        return;
    }
    buttons.push_back(manager.shop_powerup_button(0));
}

void LevelNode::draw_weapon_view() {
    if (!shop.shown_ship) return;
    auto& hardpoints = shop.shown_ship->hardpoints;
    // a slot beyond the mounts is empty: nothing is mounted there
    if (shop.selected_slot >= 0 && shop.selected_slot < static_cast<int>(hardpoints.size())) {
        auto& weapon = hardpoints[static_cast<size_t>(shop.selected_slot)]->weapon;
        shop.mounted_type = weapon ? weapon->type_id : -1;
        if (shop.browsed_type == -1) shop.browsed_type = shop.mounted_type;
    }
    auto& manager = *button_manager;
    if (shop.shown_ship == level->player && shop.mounted_type != -1 && !boost_slot(*this)) {
        buttons.push_back(manager.shop_previous_button());
        buttons.push_back(manager.shop_next_button());
    }
    buttons.push_back(manager.shop_back_button());
    draw_weapon_description();
}

void LevelNode::draw_weapon_description() {
    auto& types = level->weapon_types;
    WeaponText text;
    if (shop.mounted_type == -1) {
        text = empty_slot_text(*this);
    } else if (shop.browsed_type >= 0 && shop.browsed_type < static_cast<int>(types.size()) &&
               types[shop.browsed_type]) {
        text = weapon_text(*this, *types[static_cast<size_t>(shop.browsed_type)]);
    }
    add(*this, kSmall, text.title, {192, 484}, kTopLeft)->setMaxLineWidth(230);
    add(*this, kSmall, text.body, {192, 454}, kTopLeft)->setMaxLineWidth(230);
}
