// Touches, keys and tilt.
#include <algorithm>

#include "app/LevelNode.h"

bool LevelNode::onTouchBegan(engine::Touch* touch) {
    pause_touch = false;
    touch_point = touch->location;
    return true;
}

void LevelNode::onTouchMoved(engine::Touch*) {}

void LevelNode::onTouchEnded(engine::Touch*) {
    dragging = false;
}

void LevelNode::onTouchCancelled(engine::Touch*) {}

void LevelNode::onKeyPressed(engine::KeyCode code) {
    if (!isPressed(code)) pressed_keys.push_back(code);
}

void LevelNode::onKeyReleased(engine::KeyCode code) {
    auto found = std::find(pressed_keys.begin(), pressed_keys.end(), code);
    if (found != pressed_keys.end()) pressed_keys.erase(found);
}

void LevelNode::onAcceleration(const engine::Acceleration&) {}

bool LevelNode::isPressed(engine::KeyCode code) const {
    return std::find(pressed_keys.begin(), pressed_keys.end(), code) != pressed_keys.end();
}
