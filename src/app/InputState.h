#pragma once
// The player's input: keys held, the finger that steers, and the listeners that feed them.
#include <memory>
#include <vector>

#include "engine/Events.h"
#include "world/Vec2f.h"

struct InputState {
    std::vector<engine::KeyCode> pressed_keys;
    Vec2f touch_point;
    bool dragging = false;
    bool pause_touch = false;
    std::shared_ptr<engine::EventListenerKeyboard> key_listener;
    std::shared_ptr<engine::EventListenerTouchOneByOne> touch_listener;
    std::shared_ptr<engine::EventListenerAcceleration> tilt_listener;
};
