/*
 * Builds the shop's text on one path: price and stat format a number and hand it to add, which
 * makes the label, attaches it to the scene and lists it in screen_nodes.
 */
#include "app/ShopLabels.h"

#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Label.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"

namespace shop_labels {

std::shared_ptr<engine::Label> add(LevelNode& scene, const char* font, const std::string& text, Vec2f at, Vec2f anchor,
                                   int z) {
    auto label = engine::Label::createWithBMFont(font, text);
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    scene.addChild(label, z);
    scene.screen_nodes.push_back(label);
    return label;
}

std::string money(int amount) {
    // Widened before negating, since the lowest int has no positive counterpart in int.
    if (amount < 0) return "+$" + std::to_string(-static_cast<long long>(amount));
    return "$" + std::to_string(amount);
}

void price(LevelNode& scene, const char* font, int amount, Vec2f at) { add(scene, font, money(amount), at, kRight); }

void stat(LevelNode& scene, const char* font, int value, Vec2f at, engine::Color3B colour) {
    add(scene, font, string_format("%02d", value), at)->setColor(colour);
}

int weapon_levels(const Ship& ship) {
    // A mount without a weapon counts nothing: weapons at levels 0 and 2 beside an empty mount
    // give 1 + 3 = 4.
    int sum = 0;
    for (auto& hardpoint : ship.hardpoints)
        if (hardpoint->weapon) sum += hardpoint->weapon->upgrade_level + 1;
    return sum;
}

}  // namespace shop_labels
