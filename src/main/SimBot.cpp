#include "main/SimBot.h"

#include <algorithm>
#include <cmath>

#include "app/LevelNode.h"
#include "engine/Director.h"
#include "ships/Bullet.h"
#include "ships/Ship.h"
#include "world/Level.h"

namespace {
constexpr float kShipRow = 150;  // where the bot keeps its ship
constexpr float kStepPerFrame = 9;  // how far the finger slides in one frame
constexpr engine::Vec2f kNewGame{240, 445};
constexpr engine::Vec2f kContinue{240, 48};
// The shop's two purchase rows: upgrade-all (or the stage powerup) above, repair (or a life) below.
constexpr engine::Vec2f kShopUpperRow{348, 151};
constexpr engine::Vec2f kShopLowerRow{348, 111};
}  // namespace

SimBot::SimBot(LevelNode& node) : node_(node), level_(*node.level) {}

void SimBot::touch_began(engine::Vec2f p) { engine::Director::instance().getEventDispatcher().touchBegan(0, p); }

void SimBot::touch_moved(engine::Vec2f p) { engine::Director::instance().getEventDispatcher().touchMoved(0, p); }

void SimBot::touch_ended(engine::Vec2f p) { engine::Director::instance().getEventDispatcher().touchEnded(0, p); }

void SimBot::tap(engine::Vec2f p) {
    touch_began(p);
    touch_ended(p);
}

void SimBot::release() {
    if (!touching_) return;
    touch_ended(finger_);
    touching_ = false;
}

void SimBot::act() {
    LevelNode* node = &node_;
    if (node->state() == STATE_PLAYING && level_.player && level_.player->active) {
        play();
        return;
    }
    release();
    if (wait_ > 0) {
        --wait_;
        return;
    }
    wait_ = 20;
    if (node->state() != STATE_SHOP) shop_visits_ = 0;
    if (node->state() == STATE_MENU) {
        node->menu.menu_page = 0;
        tap(kNewGame);
    } else if (node->state() == STATE_SHOP) {
        shop();
    } else if (node->state() == STATE_HELP || node->state() == STATE_GAME_OVER) {
        tap(kContinue);
    }
}

// Like a careful player: repair first, then spend the rest on upgrades, then fly on.
// A greyed button ignores the tap, so the bot never needs to read prices.
void SimBot::shop() {
    switch (shop_visits_++) {
    case 0:
        tap(kShopLowerRow);
        break;
    case 1:
        tap(kShopUpperRow);
        break;
    default:
        tap(kContinue);
        break;
    }
}

void SimBot::play() {
    auto& ship = *level_.player;
    if (!touching_) {
        finger_ = {ship.x, ship.y - 96};  // exactly 96 below: a drag, never a paid teleport
        touch_began(finger_);
        touching_ = true;
        return;
    }
    float x = choose_x();
    float dx = std::clamp(x - finger_.x, -kStepPerFrame, kStepPerFrame);
    float dy = std::clamp(kShipRow - 96 - finger_.y, -kStepPerFrame, kStepPerFrame);
    finger_ = {finger_.x + dx, finger_.y + dy};
    touch_moved(finger_);
}

// How likely a hit is if the ship sits at column x for the next half second.
float SimBot::danger_at(float x, const std::vector<Threat>& bullets, const std::vector<Threat>& enemies) {
    float danger = 0;
    for (auto& bullet : bullets) {
        float apart = std::abs(bullet.x - x);
        if (apart < 36) danger += (36 - apart) * (300 - bullet.above) / 300;
    }
    for (auto& enemy : enemies) {
        float apart = std::abs(enemy.x - x);
        if (apart < enemy.reach) danger += (enemy.reach - apart) * 3;
    }
    return danger;
}

// What is near enough to matter, gathered once a frame rather than once per column.
void SimBot::gather_threats(std::vector<Threat>* bullets, std::vector<Threat>* enemies) const {
    for (auto& bullet : level_.bullets) {
        if (bullet->faction == 0 || !bullet->alive) continue;
        float above = static_cast<float>(bullet->y) - kShipRow;
        if (above < -30 || above > 260) continue;
        bullets->push_back({static_cast<float>(bullet->x), above, 0});
    }
    for (auto& enemy : level_.ships) {
        if (!enemy->active) continue;
        float above = enemy->y - kShipRow;
        if (above < -60 || above > 220) continue;
        enemies->push_back({enemy->x, above, 30 + enemy->size_x / 2.0f});
    }
}

float SimBot::choose_x() const {
    float target = 240;
    float lowest = 1e9f;
    for (auto& enemy : level_.ships)
        if (enemy->active && enemy->y < lowest && enemy->y > kShipRow + 120) {
            lowest = enemy->y;
            target = enemy->x;
        }
    std::vector<Threat> bullets, enemies;
    gather_threats(&bullets, &enemies);
    float best_x = finger_.x, best_cost = 1e9f;
    for (float x = 24; x <= 456; x += 12) {
        float travel = std::abs(x - finger_.x);
        float cost = danger_at(x, bullets, enemies) * 10 + std::abs(x - target) * 0.2f + travel * 0.05f;
        if (travel > 120) cost += 1000;  // too far to reach before the danger arrives
        if (cost < best_cost) {
            best_cost = cost;
            best_x = x;
        }
    }
    return best_x;
}
