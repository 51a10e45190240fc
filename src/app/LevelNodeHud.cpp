// The heads-up display: status message, health bar, spare-life icon, screen shake.
#include <algorithm>

#include "app/LevelNode.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "ships/Ship.h"
#include "world/CosmeticScope.h"
#include "world/DRandom.h"
#include "world/Level.h"

// Drives the labels and icons over the game, and the screen's shaking, from values that other
// methods set. The message methods only load a text and its timers, which update_status counts
// down each frame. The health bar and life icon are redrawn only when their values differ from
// those last shown.
void LevelNode::status_message(const std::string& text, float time, float on, float off) {
    hud.status_label->setString(text);
    hud.status_time = time;
    hud.blink_time = on;
    hud.blink_on = on;
    hud.blink_off = off;
}

void LevelNode::notice(const std::string& text, float time) {
    hud.notice_label->setString(text);
    hud.notice_time = time;
}

void LevelNode::update_status(float dt) {
    if (hud.notice_time > 0) {
        hud.notice_time -= dt;
        if (hud.notice_time <= 0) hud.notice_label->setString(" ");
    }
    // Both clocks must run out, so a message whose time ends in mid-blink keeps its text until
    // that blink is over. With 2.0, 0.5 and 0.5 the blinks end near 0.5, 1.5 and 2.5, and the text
    // goes at the last.
    if (hud.status_time <= 0 && hud.blink_time <= 0) return;
    hud.status_time -= dt;
    if (hud.blink_on > 0) {
        hud.blink_time -= dt;
        if (hud.blink_time <= 0) {
            if (hud.status_time > 0) {
                // A new cycle of 0.5 on and 0.5 off starts at 1.0: opaque until 0.5 is left, then
                // transparent.
                hud.blink_time = hud.blink_on + hud.blink_off;
                hud.status_label->setOpacity(255);
            } else {
                hud.blink_on = hud.blink_off = 0;
            }
        }
        if (hud.blink_time <= hud.blink_off) hud.status_label->setOpacity(0);
    }
    if (hud.status_time <= 0 && hud.blink_time <= 0) hud.status_label->setString(" ");
}

static const char* health_picture(int level) {
    static const char* pictures[] = {"health-okay.png", "health.png", "health-bad.png", "health-verybad.png"};
    return pictures[level];
}

static int health_level_for(int percent) {
    if (percent >= 76) return 0;
    if (percent >= 26) return 1;
    if (percent >= 11) return 2;
    return 3;
}

void LevelNode::update_health() {
    auto& player = level->player;
    if (!player) return;
    // Checked before the early return on hit points, so the icon follows a change of lives even
    // when they are unchanged.
    if (level->lives != hud.shown_lives) {
        hud.life_icon->setPosition(level->lives >= 1 ? Vec2f(20, 730) : Vec2f(-999, -999));
        hud.shown_lives = level->lives;
    }
    if (player->hp == hud.shown_hp && player->max_hp == hud.shown_max_hp) return;
    hud.shown_hp = player->hp;
    hud.shown_max_hp = player->max_hp;
    float ratio =
        player->max_hp != 0 ? static_cast<float>(player->hp * 100) / static_cast<float>(player->max_hp * 100) : 0.0f;
    // 45 of 60 hit points give 75: the second picture, height 600 and y 300. A maximum of 0 counts
    // as empty.
    int percent = static_cast<int>(ratio * 100.0f);
    int wanted = health_level_for(percent);
    if (wanted != hud.health_level) {
        hud.health_icon->setTexture(health_picture(wanted));
        if (auto texture = hud.health_icon->getTexture()) texture->setAliasTexParameters();
        hud.health_level = wanted;
    }
    // a dead player's negative hp leaves an empty bar rather than a negative rectangle
    hud.health_icon->setTextureRect({0, 0, 16, static_cast<float>(8 * std::max(0, percent))});
    hud.health_icon->setPosition(472, static_cast<float>(4 * percent));
}

void LevelNode::shake(float dt) {
    CosmeticScope cosmetic;
    if (hud.shake_time <= 0) {
        hud.shake_time = 0;
        setPosition(0, 0);
        return;
    }
    int a = static_cast<int>(hud.shake_time * 40);
    int h = a / 2;
    // With less than 0.05 of shake time left, a would be 0 or 1; raising it to 2 keeps the modulo
    // below from dividing by zero.
    if (a <= 1) {
        a = 2;
        h = 1;
    }
    auto random = DRandom::getInstance();
    int x = random->getIRand(0, a) - h;
    int y = (random->getIRand(0, a) % a) - h;
    setPosition(static_cast<float>(x), static_cast<float>(y));
    hud.shake_time -= dt;
}
