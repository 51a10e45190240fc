// The shop's panels: the examined ship's numbers and the purchase rows, the upgrade-all or
// powerup offer, and the weapon view of a selected slot. They decide which purchase buttons
// exist and whether they are enabled; the purchases themselves check the cash again.
#include <string>

#include "app/LevelNode.h"
#include "app/ShopScreen.h"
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

using namespace shop_screen;

namespace {

constexpr int kSlotButtons = 8;
const Vec2f kUpperRowPrice{215, 150};
const Vec2f kLowerRowPrice{215, 111};
const Vec2f kWeaponPrice{289, 378};

std::shared_ptr<Weapon> weapon_in(const Ship& ship, int slot) {
    if (slot < 0 || slot >= static_cast<int>(ship.hardpoints.size())) return nullptr;
    return ship.hardpoints[static_cast<size_t>(slot)]->weapon;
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

}  // namespace

void LevelNode::draw_prices() {
    if (!shown_ship || !level->player) return;
    Ship& s = *shown_ship;
    auto& manager = *button_manager;
    if (shop_mode == 0 || shop_mode == 2) {
        if (selected_slot == -1) {
            auto name = add(*this, kSmall, s.name, {173, 482}, kLeft);
            name->setMaxLineWidth(200);
            stat(*this, kSmall, weapon_levels(s), {185, 460}, {189, 57, 57});
            stat(*this, kSmall, def_score(shown_ship), {185, 435}, {66, 57, 189});
            stat(*this, kSmall, static_cast<int>(s.hardpoints.size()), {185, 411}, {76, 189, 57});
        }
        if (shop_mode == 2) {
            price(*this, kLarge, 3 * s.value - level->player->value, kUpperRowPrice);
            buttons.push_back(manager.shop_buy_button());
            buttons.push_back(manager.shop_hp_button(100, 0));
        } else {
            Ship& p = *level->player;
            if (s.hp < s.max_hp) {
                int repair = 32 * (p.max_hp - p.hp);
                if (level->cash < repair) repair = level->cash;
                price(*this, kLarge, repair, kLowerRowPrice);
                buttons.push_back(manager.shop_hp_button(100, 1));
            } else if (shown_ship == level->player && level->lives == 0) {
                int life = new_life_cost();
                price(*this, kLarge, life, kLowerRowPrice);
                buttons.push_back(manager.shop_life_button(level->cash >= life && level->lives == 0 ? 1 : 0));
            } else {
                buttons.push_back(manager.shop_hp_button(100, 0));
            }
        }
    }
    if (selected_slot == -1) {
        // levels on offer keep the buttons enabled; the purchase checks the cash
        int on_offer = 0;
        if (shop_mode != 2) {
            int one = def_upgrade_price(0), ten = def_upgrade_price(9);
            engine::out() << "Def: " << one << " def 10: " << ten << std::endl;
            if (one != 0) {
                price(*this, kSmall, one, {370, 453});
                price(*this, kSmall, ten, {370, 419});
                on_offer = 1;
            }
        }
        buttons.push_back(manager.shop_defence_label());
        buttons.push_back(manager.shop_def_button(1, on_offer));
        buttons.push_back(manager.shop_def_button(10, on_offer));
        buttons.push_back(manager.shop_atk_label());
        buttons.push_back(manager.shop_def_label());
        buttons.push_back(manager.shop_slots_label());
    }
    if (video_offer) {
        add(*this, kSmall, "+$" + std::to_string(ad_reward()), {175, 550}, kRight);
        buttons.push_back(manager.watch_ad_button(1));
    } else {
        buttons.push_back(manager.watch_ad_button(0));
    }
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
        buttons.push_back(manager.shop_powerup_button(level->cash >= cost ? 1 : 0));
        return;
    }
    buttons.push_back(manager.shop_powerup_button(0));
}

void LevelNode::draw_weapon_view() {
    if (!shown_ship) return;
    auto& hardpoints = shown_ship->hardpoints;
    // a slot beyond the mounts is empty: nothing is mounted there
    if (selected_slot >= 0 && selected_slot < static_cast<int>(hardpoints.size())) {
        auto& weapon = hardpoints[static_cast<size_t>(selected_slot)]->weapon;
        mounted_type = weapon ? weapon->type_id : -1;
        if (browsed_type == -1) browsed_type = mounted_type;
    }
    auto& manager = *button_manager;
    if (shown_ship == level->player && mounted_type != -1) {
        buttons.push_back(manager.shop_previous_button());
        buttons.push_back(manager.shop_next_button());
    }
    buttons.push_back(manager.shop_back_button());
    draw_weapon_description();
}

void LevelNode::draw_weapon_description() {
    auto& manager = *button_manager;
    bool own = shown_ship == level->player;
    std::string title, body;
    auto& types = level->weapon_types;
    if (mounted_type == -1) {
        title = "Empty weapon slot";
        if (own) {
            body = "You can upgrade your ship by unlocking another weapon slot here";
            price(*this, kSmall, slot_price(), kWeaponPrice);
            buttons.push_back(manager.shop_unlock_button());
        } else {
            body = "When you've bought this ship, you can unlock another weapon slot here for a fee";
        }
    } else if (browsed_type >= 0 && browsed_type < static_cast<int>(types.size()) && types[browsed_type]) {
        const WeaponType& type = *types[browsed_type];
        bool current = browsed_type == mounted_type;
        auto weapon = weapon_in(*shown_ship, selected_slot);
        title = type.full_name + " L" + std::to_string(current && weapon ? weapon->upgrade_level + 1 : 1);
        body = type.description + "\n\n";
        if (current && weapon && weapon->getUpgrade()) body += firing_strength(*weapon->getUpgrade()) + "\n\n";
        int waves_to_unlock = type.power - level->wave_id;
        if (waves_to_unlock >= 1 && !current) body += "Unlocks in " + std::to_string(waves_to_unlock) + " waves ";
        body += "\n\n";
        if (own && current && weapon) {
            int cost = weapon->upgradeCost(1);
            if (cost != 0) {
                price(*this, kSmall, cost, kWeaponPrice);
                buttons.push_back(manager.shop_upgrade_button());
            }
        } else if (own && !current) {
            if (waves_to_unlock < 1) price(*this, kSmall, 3 * type.cost, kWeaponPrice);
            buttons.push_back(manager.shop_trade_button(waves_to_unlock < 1));
        }
    }
    add(*this, kSmall, title, {192, 484}, kTopLeft)->setMaxLineWidth(230);
    add(*this, kSmall, body, {192, 454}, kTopLeft)->setMaxLineWidth(230);
}
