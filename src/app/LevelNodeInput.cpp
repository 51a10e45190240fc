// Touches, keys and tilt: the finger steers the ship from just below it (the mouse from right
// under the pointer), widgets highlight on press or hover and click on release, the top strip
// pauses.
#include <algorithm>

#include "app/LevelNode.h"
#include "engine/Log.h"
#include "fx/Audio.h"
#include "fx/Particle.h"
#include "ships/Ship.h"
#include "ui/Button.h"
#include "world/Level.h"

namespace {

bool in_pause_strip(Vec2f p) { return p.x >= 0 && p.x <= 480 && p.y >= 750 && p.y <= 800; }

// A finger hides the ship, so the ship sits above it; a pointer does not.
float steering_offset(engine::InputDevice device) { return device == engine::InputDevice::Mouse ? 0.0f : 96.0f; }

}  // namespace

bool LevelNode::onTouchBegan(engine::Touch* touch) {
    Vec2f p = touch->location;
    input.pause_touch = false;
    input.touch_device = touch->device;
    input.steering_touch = false;
    // a widget a screen change cleared is gone for the player: it takes no press
    for (auto& button : buttons)
        if (!button->cleared && button->contains(p)) {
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
    input.dragging = input.steering_touch = true;
    auto& player = level->player;
    if (player && p.distance({player->x, player->y}) > 96) teleport_to(p + Vec2f(0, steering_offset(touch->device)));
    return true;
}

// A touch far from the ship makes it jump there, at a cost in hit points.
void LevelNode::teleport_to(Vec2f lands_at) {
    auto& player = level->player;
    level->play_sound("sfx/teleport.mp3", 1.0f);
    Particle::generate_splash({player->x, player->y}, level, 24, 16, 0.5f, 0.5f, {9, 9, 200});
    Particle::generate_splash(lands_at, level, 24, 16, 0.5f, 0.5f, {9, 9, 200});
    player->hit(player->max_hp / 30);
    if (player->shield_timer <= 0) player->shield_timer = 0.2f;
}

void LevelNode::onTouchMoved(engine::Touch* touch) {
    for (auto& button : buttons)
        if (!button->cleared) button->unhover();
    if (!input.pause_touch && state() == STATE_PLAYING) {
        input.touch_point = touch->location;
        input.dragging = input.steering_touch = true;
    }
}

void LevelNode::onTouchEnded(engine::Touch* touch) {
    for (auto& button : buttons)
        if (!button->cleared) button->unhover();
    if (!input.steering_touch) {
        engine::out() << buttons.size() << " buttons." << std::endl;
        bool refused = false;
        for (size_t i = 0; i < buttons.size(); ++i) {
            auto button = buttons[i];  // held: the click may rebuild the whole widget list
            if (button->cleared || !button->contains(touch->location)) continue;
            if (button->enabled) {
                click_widget(button);
                refused = false;
                break;
            }
            if (button->refused) {
                auto refused_by = button->refused;  // says why itself; may rebuild the widget list too
                refused_by();
                refused = false;
                break;
            }
            refused = refused || button->action != nullptr;
        }
        // the shop says why itself where it refuses, and a weapon locked for later says nothing
        if (refused && audio && state() != STATE_SHOP) audio->play("sfx/deny.mp3", 1.0f);
    }
    input.dragging = input.steering_touch = false;
}

void LevelNode::onTouchCancelled(engine::Touch*) {}

// A pointer over a widget lights it, as a finger's press does.
void LevelNode::onMouseMoved(Vec2f p) {
    bool lit = false;
    for (auto& button : buttons) {
        if (button->cleared) continue;
        if (!lit && button->contains(p)) {
            button->hover();
            lit = true;
        } else {
            button->unhover();
        }
    }
    hover_replay_tags(p);
}

void LevelNode::onKeyPressed(engine::KeyCode code) {
    using engine::KeyCode;
    if (!isPressed(code)) input.pressed_keys.push_back(code);
    switch (code) {
    case KeyCode::UpArrow:
        navigate(FocusRing::Direction::Up);
        break;
    case KeyCode::DownArrow:
        navigate(FocusRing::Direction::Down);
        break;
    case KeyCode::LeftArrow:
        navigate(FocusRing::Direction::Left);
        break;
    case KeyCode::RightArrow:
        navigate(FocusRing::Direction::Right);
        break;
    case KeyCode::Tab:
    case KeyCode::BackTab:
        step_focus(code == KeyCode::Tab ? 1 : -1);
        break;
    case KeyCode::Enter:
    case KeyCode::Space:
        activate_focused();
        break;
    default:
        break;
    }
}

void LevelNode::onKeyReleased(engine::KeyCode code) {
    auto found = std::find(input.pressed_keys.begin(), input.pressed_keys.end(), code);
    if (found != input.pressed_keys.end()) input.pressed_keys.erase(found);
    if (code == engine::KeyCode::Back || code == engine::KeyCode::Escape) go_back();
}

void LevelNode::onAcceleration(const engine::Acceleration&) {}

bool LevelNode::isPressed(engine::KeyCode code) const {
    return std::find(input.pressed_keys.begin(), input.pressed_keys.end(), code) != input.pressed_keys.end();
}

void LevelNode::steer_with_keys() {
    using engine::GamepadButton;
    using engine::KeyCode;
    auto& player = level->player;
    if (!player || !player->active) return;
    auto held = [this](KeyCode key, KeyCode letter, GamepadButton pad) {
        return isPressed(key) || isPressed(letter) ||
               std::find(input.pad_buttons.begin(), input.pad_buttons.end(), pad) != input.pad_buttons.end();
    };
    if (held(KeyCode::LeftArrow, KeyCode::A, GamepadButton::DPadLeft)) player->move(-1, 0, 0.15f);
    if (held(KeyCode::RightArrow, KeyCode::D, GamepadButton::DPadRight)) player->move(1, 0, 0.15f);
    if (held(KeyCode::UpArrow, KeyCode::W, GamepadButton::DPadUp)) player->move(0, 1, 0.15f);
    if (held(KeyCode::DownArrow, KeyCode::S, GamepadButton::DPadDown)) player->move(0, -1, 0.15f);
    steer_with_stick();
}

void LevelNode::follow_finger() {
    if (!input.dragging || !level->player) return;
    level->player->x = input.touch_point.x;
    level->player->y = input.touch_point.y + steering_offset(input.touch_device);
}
