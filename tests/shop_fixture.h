#pragma once
// The launched game with a hand-made own ship, opened in the shop, and ways to find what the
// shop screen shows: widgets by their sheet frame, labels by their place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/LevelNode.h"
#include "engine/Label.h"
#include "game_fixture.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

// Sheet frames of the shop's widgets: each kind of widget has its own.
namespace frame {
const Vec2f buy{272, 200}, upgrade_all{272, 168}, powerup{272, 136}, life{272, 232}, repair{0, 344};
const Vec2f upgrade{0, 152}, unlock{0, 200}, trade{0, 224}, next{272, 0}, previous{248, 0}, back{0, 0};
const Vec2f defence_one{72, 80}, defence_ten{72, 112};
}  // namespace frame

struct ShopFixture : GameFixture {
    ButtonManager& shop() { return *node->button_manager; }

    // The player's ship: `max_hp` full, one mount per (catalogue id, upgrade level).
    std::shared_ptr<Ship> own_ship(const std::vector<std::pair<int, int>>& weapons, int max_hp = 300) {
        auto ship = make_ship(240, 200, 0, max_hp);
        int x = -8;
        for (auto [id, upgrade_level] : weapons) {
            Ship::add_hardpoint(ship, id, upgrade_level, x, 0, false, true);
            x += 4;
        }
        ship->update_value();
        level->player = ship;
        return ship;
    }

    // A catalogue entry of our own: one level per cost, each firing one bullet of `damage`.
    int add_weapon_type(const std::vector<int>& costs, int power = 0, int damage = 10) {
        auto type = std::make_shared<WeaponType>();
        type->id = static_cast<int>(level->weapon_types.size());
        type->name = "Test" + std::to_string(type->id);
        type->full_name = "Test Weapon";
        type->description = "For the shop tests.";
        type->power = power;
        type->cost = 100;
        type->max_upgrades = static_cast<int>(costs.size());
        for (int cost : costs) {
            auto upgrade = std::make_shared<WeaponUpgrade>();
            upgrade->cost = cost;
            upgrade->cooldown = 0.5f;
            auto bullet = std::make_shared<BulletType>();
            bullet->damage = damage;
            upgrade->bullets.push_back(bullet);
            type->upgrades.push_back(upgrade);
        }
        level->weapon_types.push_back(type);
        return type->id;
    }

    // Into the shop as the frame loop opens it, without a progress bonus.
    void open_shop(int cash) {
        level->cash = cash;
        node->run.waves_started = 1;
        node->change_state(STATE_SHOP);
        node->show_shop();
    }

    void redraw_with_cash(int cash) {
        level->cash = cash;
        node->draw_shop();
    }

    std::shared_ptr<Button> widget(Vec2f sheet_frame) const {
        for (auto& button : node->buttons)
            if (!button->cleared && button->normal_frame == sheet_frame) return button;
        return nullptr;
    }

    // The shop label placed at `at`, or null.
    engine::Label* label_at(Vec2f at) const {
        for (auto& screen_node : node->screen_nodes)
            if (auto* label = dynamic_cast<engine::Label*>(screen_node.get()); label && label->getPosition() == at)
                return label;
        return nullptr;
    }

    std::string text_at(Vec2f at) const {
        auto* label = label_at(at);
        return label ? label->getString() : "";
    }

    int weapon_level(int slot) const {
        return level->player->hardpoints[static_cast<size_t>(slot)]->weapon->upgrade_level;
    }
    int weapon_type(int slot) const { return level->player->hardpoints[static_cast<size_t>(slot)]->weapon->type_id; }
    const WeaponType& catalogue(int id) const { return *level->weapon_types[static_cast<size_t>(id)]; }
    int next_upgrade(int slot) const {
        return level->player->hardpoints[static_cast<size_t>(slot)]->weapon->upgradeCost(1);
    }
};
