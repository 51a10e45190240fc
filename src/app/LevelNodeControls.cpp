// The desktop's ways through the screens: Escape (or Backspace, or the pad's B) goes back one
// step, arrows, Tab and the pad move a cursor over the widgets, Enter, Space and A press the
// one under it; the pad's stick steers at its own speed; leaving the window pauses play.
#include <algorithm>
#include <cmath>

#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "fx/Audio.h"
#include "ships/Ship.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

namespace {

constexpr Vec2f kExitButton{240, 86};  // the main menu's EXIT
constexpr float kStickFlick = 0.6f;  // a push this far moves the cursor once...
constexpr float kStickRest = 0.3f;  // ...and it must come back this far before the next

// Accelerates one axis as a held key does, but only up to `share` of the top speed.
void steer_axis(Ship& ship, float share, bool horizontal) {
    if (share == 0) return;
    int direction = share > 0 ? 1 : -1;
    int& velocity = horizontal ? ship.vx : ship.vy;
    int limit = static_cast<int>(std::fabs(share) * static_cast<float>(ship.speed));
    if (velocity * direction < limit) {
        if (horizontal)
            ship.move(direction, 0, 0.15f);
        else
            ship.move(0, direction, 0.15f);
    }
    if (velocity * direction > limit) velocity = direction * limit;
    (horizontal ? ship.moving_x : ship.moving_y) = 1;  // held: no friction at the pushed speed
}

const char* device_suffix(engine::InputDevice device) {
    switch (device) {
    case engine::InputDevice::Mouse:
        return "-mouse";
    case engine::InputDevice::Keyboard:
        return "-keys";
    case engine::InputDevice::Gamepad:
        return "-pad";
    default:
        return "";
    }
}

bool overlay_or_page(int state) {
    return state == STATE_PAUSED || state == STATE_ABOUT || state == STATE_HELP || state == STATE_CONFIG ||
           state == STATE_GAME_OVER || state == STATE_SCORES;
}

}  // namespace

void LevelNode::steer_with_stick() {
    auto& player = level->player;
    if (!player || !player->active) return;
    steer_axis(*player, input.stick.x, true);
    steer_axis(*player, input.stick.y, false);
}

// One step back, never out of the game: the main menu's EXIT is one confirmation away.
void LevelNode::go_back() {
    if (state() == STATE_PLAYING) {
        toggle_pause();
    } else if (overlay_or_page(state())) {
        button_manager->handle_continue();
    } else if (state() == STATE_MENU) {
        input.focus.focus_at(buttons, kExitButton);
    } else if (state() == STATE_SHOP) {
        if (shop.selected_slot != -1)
            button_manager->shop_back();
        else if (shop.selected_offer != -1)
            button_manager->click_placeholder(shop.selected_offer);
    }
}

void LevelNode::toggle_pause() {
    if (state() == STATE_PLAYING) {
        overlays.previous_state = state();
        show_pause();
    } else if (state() == STATE_PAUSED) {
        button_manager->handle_continue();
    }
}

void LevelNode::navigate(FocusRing::Direction direction) {
    if (state() == STATE_PLAYING) return;
    input.focus.move(focus_targets(), direction);
    scroll_to_focused_tag();
}

void LevelNode::step_focus(int delta) {
    if (state() == STATE_PLAYING) return;
    input.focus.step(focus_targets(), delta);
    scroll_to_focused_tag();
}

void LevelNode::activate_focused() {
    if (auto button = input.focus.focused()) click_widget(button);
}

// Every press of a widget sounds, before its action changes the screen.
void LevelNode::click_widget(const std::shared_ptr<Button>& button) {
    if (audio && button->action) audio->play(button->click_sound, 1.0f);
    button->click();
    input.focus.refresh(focus_targets());
}

void LevelNode::onGamepadPressed(engine::GamepadButton button) {
    using engine::GamepadButton;
    if (std::find(input.pad_buttons.begin(), input.pad_buttons.end(), button) == input.pad_buttons.end())
        input.pad_buttons.push_back(button);
    switch (button) {
    case GamepadButton::DPadUp:
        navigate(FocusRing::Direction::Up);
        break;
    case GamepadButton::DPadDown:
        navigate(FocusRing::Direction::Down);
        break;
    case GamepadButton::DPadLeft:
        navigate(FocusRing::Direction::Left);
        break;
    case GamepadButton::DPadRight:
        navigate(FocusRing::Direction::Right);
        break;
    case GamepadButton::LeftShoulder:
    case GamepadButton::RightShoulder:
        step_focus(button == GamepadButton::RightShoulder ? 1 : -1);
        break;
    case GamepadButton::A:
        activate_focused();
        break;
    case GamepadButton::Start:
        toggle_pause();
        break;
    default:
        break;
    }
}

void LevelNode::onGamepadReleased(engine::GamepadButton button) {
    std::erase(input.pad_buttons, button);
    if (button == engine::GamepadButton::B) go_back();
}

void LevelNode::onGamepadStick(Vec2f stick) {
    input.stick = stick;
    float push = stick.length();
    if (push < kStickRest) input.stick_centred = true;
    if (state() == STATE_PLAYING || push < kStickFlick || !input.stick_centred) return;
    input.stick_centred = false;
    if (std::fabs(stick.x) > std::fabs(stick.y))
        navigate(stick.x > 0 ? FocusRing::Direction::Right : FocusRing::Direction::Left);
    else
        navigate(stick.y > 0 ? FocusRing::Direction::Up : FocusRing::Direction::Down);
}

void LevelNode::show_controls(const std::string& page) {
    overlays.help_page = page;
    overlays.help_device = engine::Director::instance().getEventDispatcher().lastDevice();
    hud.panel->setTexture(page + device_suffix(overlays.help_device) + ".png");
}

// The cursor shows while keys or a pad are in use, and follows the screen as it changes; a
// help page turns to the controls of the device just picked up.
void LevelNode::follow_device() {
    auto device = engine::Director::instance().getEventDispatcher().lastDevice();
    if (state() == STATE_HELP && !overlays.help_page.empty() && device != overlays.help_device)
        show_controls(overlays.help_page);
    bool keys = device == engine::InputDevice::Keyboard || device == engine::InputDevice::Gamepad;
    if (!keys && input.focus.visible()) input.focus.hide();
    place_replay_tags();  // the table may have scrolled
    if (keys && !input.focus.visible())
        input.focus.show(focus_targets());
    else
        input.focus.refresh(focus_targets());
}

void LevelNode::window_lost_focus() {
    input.window_away = true;
    input.pressed_keys.clear();  // their releases go to the other window
    input.pad_buttons.clear();
    if (state() == STATE_PLAYING) toggle_pause();
}

void LevelNode::window_regained_focus() { input.window_away = false; }
