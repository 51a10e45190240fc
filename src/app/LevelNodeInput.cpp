// Touches, keys and tilt: the finger steers the ship from just below it, widgets highlight
// on press and click on release, the top strip pauses.
#include <algorithm>

#include "app/LevelNode.h"
#include "engine/Log.h"
#include "fx/Particle.h"
#include "ships/Ship.h"
#include "ui/Button.h"
#include "world/Level.h"

static bool in_pause_strip(Vec2f p) { return p.x >= 0 && p.x <= 480 && p.y >= 750 && p.y <= 800; }

bool LevelNode::onTouchBegan(engine::Touch* touch) {
    Vec2f p = touch->location;
    input.pause_touch = false;
    for (auto& button : buttons)
        if (button->contains(p)) {
            button->hover();
            break;
        }
    if (state() != STATE_PLAYING) return true;
    if (in_pause_strip(p)) {
        input.pause_touch = true;
        overlays.previous_state = state();
        show_pause();
        return true;
    }
    input.touch_point = p;
    input.dragging = true;
    auto& player = level->player;
    if (player && p.distance({player->x, player->y}) > 96) teleport_to(p);
    return true;
}

// A touch far from the ship makes it jump there, at a cost in hit points.
void LevelNode::teleport_to(Vec2f p) {
    auto& player = level->player;
    level->play_sound("sfx/teleport.mp3", 1.0f);
    Particle::generate_splash({player->x, player->y}, level, 24, 16, 0.5f, 0.5f, {9, 9, 200});
    Particle::generate_splash(p + Vec2f(0, 96), level, 24, 16, 0.5f, 0.5f, {9, 9, 200});
    player->hit(player->max_hp / 30);
    if (player->shield_timer <= 0) player->shield_timer = 0.2f;
}

void LevelNode::onTouchMoved(engine::Touch* touch) {
    for (auto& button : buttons)
        if (!button->cleared) button->unhover();
    if (!input.pause_touch && state() == STATE_PLAYING) {
        input.touch_point = touch->location;
        input.dragging = true;
    }
}

void LevelNode::onTouchEnded(engine::Touch* touch) {
    for (auto& button : buttons)
        if (!button->cleared) button->unhover();
    if (!input.dragging) {
        engine::out() << buttons.size() << " buttons." << std::endl;
        for (size_t i = 0; i < buttons.size(); ++i) {
            auto button = buttons[i];  // held: the click may rebuild the whole widget list
            if (button->cleared || !button->contains(touch->location)) continue;
            if (button->enabled) {
                button->click();
                break;
            }
            if (button->refused) {
                auto refused = button->refused;  // may rebuild the widget list too
                refused();
                break;
            }
        }
    }
    input.dragging = false;
}

void LevelNode::onTouchCancelled(engine::Touch*) {}

void LevelNode::onKeyPressed(engine::KeyCode code) {
    if (!isPressed(code)) input.pressed_keys.push_back(code);
}

void LevelNode::onKeyReleased(engine::KeyCode code) {
    auto found = std::find(input.pressed_keys.begin(), input.pressed_keys.end(), code);
    if (found != input.pressed_keys.end()) input.pressed_keys.erase(found);
    if (code != engine::KeyCode::Back && code != engine::KeyCode::Escape) return;
    if (state() == STATE_PLAYING) {
        overlays.previous_state = state();
        show_pause();
    } else if (state() == STATE_GAME_OVER) {
        quit();
    }
}

void LevelNode::onAcceleration(const engine::Acceleration&) {}

bool LevelNode::isPressed(engine::KeyCode code) const {
    return std::find(input.pressed_keys.begin(), input.pressed_keys.end(), code) != input.pressed_keys.end();
}

void LevelNode::steer_with_keys() {
    auto& player = level->player;
    if (!player || !player->active) return;
    if (isPressed(engine::KeyCode::LeftArrow)) player->move(-1, 0, 0.15f);
    if (isPressed(engine::KeyCode::RightArrow)) player->move(1, 0, 0.15f);
    if (isPressed(engine::KeyCode::UpArrow)) player->move(0, 1, 0.15f);
    if (isPressed(engine::KeyCode::DownArrow)) player->move(0, -1, 0.15f);
}
