#pragma once
// The player's input: keys and pad buttons held, the finger (or mouse) that steers, the pad's
// stick, the keyboard and gamepad cursor over the widgets, and the listeners that feed them.
#include <memory>
#include <vector>

#include "engine/Events.h"
#include "ui/FocusRing.h"
#include "world/Vec2f.h"

struct InputState {
    std::vector<engine::KeyCode> pressed_keys;
    Vec2f touch_point;
    bool dragging = false;  // the ship follows the finger
    bool steering_touch = false;  // the finger down has steered: its release clicks nothing
    bool pause_touch = false;
    engine::InputDevice touch_device = engine::InputDevice::Touch;  // of the touch that steers
    std::vector<engine::GamepadButton> pad_buttons;  // held
    Vec2f stick;  // the pad's left stick, -1..1 each way
    bool stick_centred = true;  // back at rest since it last moved the focus
    bool window_away = false;  // another window has the player: play pauses as soon as it runs
    FocusRing focus;
    std::shared_ptr<engine::EventListenerKeyboard> key_listener;
    std::shared_ptr<engine::EventListenerTouchOneByOne> touch_listener;
    std::shared_ptr<engine::EventListenerAcceleration> tilt_listener;
    std::shared_ptr<engine::EventListenerMouse> mouse_listener;
    std::shared_ptr<engine::EventListenerGamepad> pad_listener;
};
