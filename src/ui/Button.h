#pragma once
#include <functional>
#include <memory>

#include "engine/Math.h"
#include "world/Vec2f.h"

namespace engine {
class Sprite;
}

class Level;

// One on-screen control: a picture cut from "sprites.png", a touch rectangle around it,
// a tint that follows the interaction state, and an action run on click.
class Button {
public:
    int set = 0;
    int cleared = 0;
    int enabled = 1;
    int highlighted = 0;
    int margin = 4;
    int extra_left = 0, extra_right = 0, extra_bottom = 0, extra_top = 0;
    Vec2f position;
    Vec2f size;
    engine::Color3B normal_colour{255, 255, 255};
    engine::Color3B hover_colour{255, 255, 255};
    engine::Color3B disabled_colour{100, 100, 100};
    Vec2f normal_frame, hover_frame, click_frame, disabled_frame;
    std::shared_ptr<Level> level;
    std::shared_ptr<engine::Sprite> sprite;
    std::function<void()> action;
    // run instead of the action when the disabled button is pressed: says why it cannot be used
    std::function<void()> refused;

    Button() = default;
    virtual ~Button();
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    void quick_init(Vec2f position, Vec2f frame, Vec2f size, int enabled, bool tinted);
    void init(const std::shared_ptr<Level>& level);
    bool contains(Vec2f point) const;
    void hover();
    void unhover();
    void click();
    void update_color();
    void clear();

protected:
    void make_sprite(const std::shared_ptr<Level>& level, Vec2f frame, int z);
    void cut(Vec2f frame);
};
