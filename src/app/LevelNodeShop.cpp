// The shop between stages: entering it with the progress bonus, the offered ships, the
// rebuild after every purchase, and leaving it for the next stage.
#include <algorithm>

#include "app/LevelNode.h"
#include "app/ShopLabels.h"
#include "app/StringFormat.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"
#include "world/DRandom.h"
#include "world/Level.h"

using namespace shop_labels;

namespace {

// Carries the run from the end of one stage to the start of the next. show_shop sends a dead or
// absent player to the game over screen; otherwise it applies the wave bonus, fills the offers and
// draws them. While the shop is open, update_shop rebuilds the screen from the state in `shop`
// (shown_ship, selected_offer, selected_slot, shop_mode), so a change there shows only after a
// redraw. hide_shop drops the offers, sets where the next stage ends and starts its first wave. It
// also records the hp that the next show_shop measures damage against.
constexpr int kOffers = 4;
constexpr int kSlots = 8;
constexpr int kLongestStage = 19;
const Vec2f kLargeView{94, 285};
const Vec2f kLargeViewTitle{97, 504};  // on the tab of the large view's panel
const engine::Color3B kTitleInk{18, 22, 48};
const Vec2f kNewOffersPrice{345, 550};
const engine::Color3B kAttackRed{189, 57, 57}, kAttackOnRed{255, 226, 200};
constexpr int kPlayShipZ = 20;
constexpr int kOfferShipZ = 100001;  // over the widgets (100000), under the text

// The wave numbers a stage skips when it ends: more for less damage, more late in the run.
int progress_bonus(int waves, int wave_id, int hp, int start_hp) {
    float bonus;
    // The tiers are tested from the healthiest down, and a share exactly on a limit gets the
    // better tier: 60 hp left of 80 is 0.75 and lands in the second.
    if (hp >= start_hp)
        bonus = static_cast<float>(waves / 100 + 10);
    else if (hp >= 0.75 * start_hp)
        bonus = static_cast<float>(waves / 200 + 3);
    else if (hp >= 0.5 * start_hp)
        bonus = static_cast<float>(waves / 300 + 2);
    else
        bonus = static_cast<float>(waves / 400 + 1);
    // wave_id / 100 is an integer division, so the factor rises in steps of a quarter per 100
    // waves. With waves 450, wave_id 250 and no damage, 4 + 10 = 14 is multiplied by 1.5 and gives
    // 21.
    bonus = static_cast<float>(bonus * (0.25 * (wave_id / 100) + 1));
    return static_cast<int>(bonus);
}

}  // namespace

void LevelNode::show_shop() {
    hud.pause_icon->setTexture("empty.png");
    auto& player = level->player;
    if (!player || player->hp < 1) {
        change_state(STATE_GAME_OVER);
        show_gameover();
        return;
    }
    player->in_scene = 0;
    // a shop reopened from a save has started only one wave: it pays nothing again
    if (!run.daily_mode && run.waves_started > 1) {
        int bonus = progress_bonus(level->waves, level->wave_id, player->hp, run.stage_start_hp);
        // Both counters move by the same amount, so the distance between them stays as it was.
        level->wave_id += bonus;
        level->waves += bonus;
    }
    update_wave();
    level->cleanup(true);
    hud.panel->setTexture("shop-base.png");
    hud.panel->setPosition(240, 400);
    // Saved offers count only as a complete set; with any other number a fresh set is generated.
    // They are cleared below so that the next shop does not show them again.
    if (shop.restored_offers.size() == kOffers)
        shop.offers = std::move(shop.restored_offers);
    else
        generate_ships();
    shop.restored_offers.clear();
    shop.shop_mode = 0;
    for (size_t i = 0; i < shop.offers.size(); ++i) {
        shop.offers[i]->init(level, true);
        draw_ship(shop.offers[i], static_cast<int>(i));
    }
    shop.shown_ship = player;
    // Place 4, one past the offers' 0 to 3, is the large view.
    draw_ship(shop.shown_ship, 4);
    draw_shop();
}

void LevelNode::hide_shop() {
    change_state(STATE_PLAYING);
    hud.pause_icon->setTexture("pause-button.png");
    notice(" ", 0);
    level->cleanup(true);
    // The stage grows by two waves for every 25 reached: wave_id 50 gives 2 * (2 + 2) = 8 and ends
    // the stage at 58. From wave_id 200 the formula reaches 20 and the cap of 19 holds.
    level->waves = level->wave_id + std::min(2 * (level->wave_id / 25 + 2), kLongestStage);
    shop.offers.clear();
    shop.selected_offer = -1;  // the next shop has new offers
    auto& player = level->player;
    // shown_ship may still point at one of the offers just dropped.
    shop.shown_ship = player;
    if (player) {
        // The shop has moved the player to the large view or, while an offer was examined, far off
        // the screen, so it needs a place in the field again before play resumes.
        player->x = static_cast<float>(240 + player->size_x / 2);
        player->y = static_cast<float>(player->size_y / 2);
    }
    clear(false);
    hud.panel->setTexture("empty.png");
    status_message("GO", 2.0f, 0.5f, 0.5f);
    nextWave(false);
    // Taken on leaving, so the hp the player has after shopping is the baseline for the next
    // progress_bonus.
    if (player) run.stage_start_hp = player->hp;
}

// The four offers differ by one point of power each: a scaled value of 100 gives 81, 82, 83 and
// 84. The added i also keeps the power above zero at wave 0.
void LevelNode::generate_ships() {
    shop.offers.clear();
    auto random = DRandom::getInstance();
    for (int i = 1; i <= kOffers; ++i) {
        float scaled = static_cast<float>(level->ship_power_factor * level->wave_id);
        int power = static_cast<int>(scaled * 0.8f + static_cast<float>(i));
        int type = random->getRand(1, 3);
        shop.offers.push_back(Ship::generate(power, level, 0, type));
    }
}

// The way to redraw after the player's ship has changed, as doUpgrade does: update_shop alone does
// not refresh the ship's value.
void LevelNode::draw_shop() {
    if (level->player) level->player->update_value();
    update_shop();
}

// Always the whole screen: the order of the widgets is their touch priority.
void LevelNode::update_shop() {
    clear(false);
    // initPreview calls clear itself, so it has to run before the first widget is added.
    initPreview();
    auto& manager = *button_manager;
    for (int i = 0; i < kOffers; ++i) buttons.push_back(manager.shop_frame_button(i));
    buttons.push_back(manager.shop_refresh_button());
    price(*this, kSmall, ShopState::kNewOffersPrice, kNewOffersPrice);
    add(*this, kTiny, shop.shown_ship == level->player ? "YOUR SHIP" : "THE OFFER", kLargeViewTitle, kCentre)
        ->setColor(kTitleInk);
    draw_weapons();
    engine::out() << "Shop mode " << shop.shop_mode << std::endl;
    // With a slot selected, draw_prices leaves out the ship summary and the defence rows, whose
    // area the weapon text takes.
    if (shop.selected_slot != -1) draw_weapon_view();
    draw_prices();
    // In mode 2 draw_prices puts the offer's price in the same upper row, so the upgrade offer has
    // to give way.
    if (shop.shop_mode != 2) draw_upgrade_button(1);
    buttons.push_back(manager.shop_mode_button());
    buttons.push_back(manager.continue_button(48));
}

void LevelNode::initPreview() {
    clear(false);
    auto& player = level->player;
    // The player's ship is not among the offers, so nothing else would move it out of the large
    // view while an offer is shown there.
    if (shop.shown_ship != player && player) {
        player->x = 10000;
        player->y = 10000;
        if (player->sprite) player->sprite->setPosition(player->x, player->y);
    }
    for (size_t i = 0; i < shop.offers.size(); ++i) {
        auto ship = shop.offers[i];
        // A ship has a single position and sprite. The examined offer goes to the large view, and
        // preview_ship takes its place in the small frame.
        if (ship == shop.shown_ship && shop.preview_ship) {
            shop.preview_ship->init(level, true);
            ship = shop.preview_ship;
        }
        draw_ship(ship, static_cast<int>(i));
    }
    // Drawn last: without a preview copy the loop has just put this ship in its small frame, and
    // this call moves it to the large view.
    if (shop.shown_ship) draw_ship(shop.shown_ship, 4);
}

// Places 0 to 3 are the offer frames, 106 apart, so place 2 puts the ship at x 276. Only these get
// numbers and a price here; the large view's numbers come from draw_summary.
void LevelNode::draw_ship(const std::shared_ptr<Ship>& ship, int place) {
    ship->vx = ship->vy = 0;
    if (place == 4) {
        ship->x = kLargeView.x;
        ship->y = kLargeView.y;
    } else {
        ship->x = static_cast<float>(64 + 106 * place);
        ship->y = 639;
    }
    if (place < kOffers) {
        float column = static_cast<float>(113 + 107 * place);
        // the selected frame is tinted red: its red attack number would vanish into it
        bool selected = place == shop.selected_offer;
        stat(*this, kStats, weapon_levels(*ship), {column, 660}, selected ? kAttackOnRed : kAttackRed);
        stat(*this, kStats, def_score(ship), {column, 640}, {66, 57, 189});
        stat(*this, kStats, static_cast<int>(ship->hardpoints.size()), {column, 620}, {76, 189, 57});
        // the preview copy is priced as the offer it stands for
        const Ship& priced =
            ship == shop.preview_ship && place < static_cast<int>(shop.offers.size()) ? *shop.offers[place] : *ship;
        add(*this, kTiny, money(ship_price(priced)), {static_cast<float>(80 + 107 * place), 593});
    }
    if (ship->sprite) {
        ship->sprite->setPosition(ship->x, ship->y);
        // an offer sits on its frame's dark glass; the large view keeps the ship's play order
        ship->sprite->setLocalZOrder(place < kOffers ? kOfferShipZ : kPlayShipZ);
    }
}

void LevelNode::draw_weapons() {
    // Without a shown ship the count is 0 and every slot reads NONE.
    int mounted = shop.shown_ship ? static_cast<int>(shop.shown_ship->hardpoints.size()) : 0;
    for (int i = 0; i < kSlots; ++i) {
        buttons.push_back(button_manager->shop_weapon_button(i));
        std::string text = "   NONE   ";
        if (i < mounted) {
            auto& weapon = shop.shown_ship->hardpoints[static_cast<size_t>(i)]->weapon;
            // upgrade_level counts from 0, so an unimproved weapon reads Lv.1.
            if (weapon && weapon->type) text = weapon->type->name + " Lv." + std::to_string(weapon->upgrade_level + 1);
        }
        // Two columns, filled row by row: slot 5 is odd and in row 2, so it lands at 377, 334 - 84
        // = 250.
        Vec2f at{i % 2 == 0 ? 235.0f : 377.0f, static_cast<float>(334 - 42 * (i / 2))};
        auto label = add(*this, kSmall, text, at, kCentre, kSlotTextZ);
        label->setMaxLineWidth(120);
        label->setAlignment(engine::TextHAlignment::Center);
        label->setColor(i == shop.selected_slot ? engine::Color3B{0, 0, 0} : engine::Color3B{17, 17, 17});
    }
}

void LevelNode::refuse_purchase() {
    notice("NOT ENOUGH CASH", 1.5f);
    level->play_sound("sfx/deny.mp3", 1.0f);
}

// One level for one weapon of the player's own ship.
bool LevelNode::doUpgrade(int slot, bool single) {
    auto& player = level->player;
    // Nothing is upgraded while an offer is on show, since the slot number would refer to the
    // other ship's mounts.
    if (!player || shop.shown_ship != player) return false;
    if (slot < 0 || slot >= static_cast<int>(player->hardpoints.size())) return false;
    auto& hardpoint = *player->hardpoints[static_cast<size_t>(slot)];
    auto& weapon = hardpoint.weapon;
    if (!weapon || level->is_special_mount(hardpoint)) return false;  // the boost's mounts leave with the stage
    int cost = weapon->upgradeCost(1);
    // All the refusals come before the first change, so a false result leaves cash and weapon as
    // they were.
    if (level->cash < cost) {
        engine::out() << "can't afford " << slot << std::endl;
        return false;
    }
    level->cash -= cost;
    hud.shown_score = 0;
    weapon->upgrade();
    // With single false the effect and the redraw are left out, so a caller buying several levels
    // in a row has to call draw_shop itself afterwards.
    if (single) {
        Particle::generate_circle(player, level, 32, 0.6f, 0.5f, {9, 188, 9}, {9, 188, 9});
        draw_shop();
    }
    return true;
}
