/*
 * Draws a control from a piece of the sprite sheet, tests touches against a widened rectangle
 * around it, and changes its picture and tint with its state. quick_init only stores values, so a
 * caller can still adjust colours, frames or reach before init builds the sprite from them. Hover,
 * click and tint do nothing without an action. Element follows the same two steps and shares
 * make_sprite, but uses a single frame and a lower z, so it is drawn beneath buttons on the same
 * layer.
 */
#include "ui/Button.h"

#include "engine/Sprite.h"
#include "ui/Element.h"
#include "world/Level.h"

Button::~Button() {
    if (sprite) sprite->removeFromParent();
}

void Button::quick_init(Vec2f position_, Vec2f frame, Vec2f size_, int enabled_, bool tinted) {
    position = position_;
    size = size_;
    normal_frame = hover_frame = click_frame = disabled_frame = frame;
    normal_colour = {255, 255, 255};
    hover_colour = tinted ? engine::Color3B{255, 200, 200} : engine::Color3B{255, 255, 255};
    disabled_colour = {100, 100, 100};
    enabled = enabled_;
}

void Button::make_sprite(const std::shared_ptr<Level>& level_, Vec2f frame, int z) {
    level = level_;
    sprite = engine::Sprite::create("sprites.png", engine::Rect{frame.x, frame.y, size.x, size.y});
    if (level && level->layer()) level->layer()->addChild(sprite, z);
    sprite->setPosition(position);
    if (auto texture = sprite->getTexture()) texture->setAliasTexParameters();
}

// The action must be set before this call: update_color returns early without one and the first
// tint would be missing.
void Button::init(const std::shared_ptr<Level>& level_) {
    make_sprite(level_, enabled ? normal_frame : disabled_frame, 100000);
    update_color();
}

void Button::cut(Vec2f frame) {
    if (sprite) sprite->setTextureRect({frame.x, frame.y, size.x, size.y});
}

// Position is the centre of the rectangle. A 24 by 40 arrow at (440, 444) with margin 4 and 100
// extra on the right, bottom and top takes x from 424 to 556 and y from 320 to 568, edges
// included.
bool Button::contains(Vec2f p) const {
    float m = static_cast<float>(margin);
    float left = position.x - size.x / 2 - m - static_cast<float>(extra_left);
    float right = position.x + size.x / 2 + m + static_cast<float>(extra_right);
    float bottom = position.y - size.y / 2 - m - static_cast<float>(extra_bottom);
    float top = position.y + size.y / 2 + m + static_cast<float>(extra_top);
    return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
}

void Button::update_color() {
    if (!action || !sprite) return;
    if (!enabled)
        sprite->setColor(disabled_colour);
    else
        sprite->setColor(highlighted ? hover_colour : normal_colour);
}

void Button::hover() {
    if (!enabled || !action || highlighted) return;
    highlighted = 1;
    cut(hover_frame);
    update_color();
}

void Button::unhover() {
    if (!enabled || !action || !highlighted) return;
    highlighted = 0;
    cut(normal_frame);
    update_color();
}

// Does not look at enabled, so the caller has to decide whether a disabled button may get here.
void Button::click() {
    if (!action) return;
    update_color();
    cut(click_frame);
    // the action often rebuilds the screen and destroys this widget's list entry: the caller
    // holds a reference, and a copy of the action keeps its captures alive while it runs
    auto run = action;
    run();
    highlighted = 0;
    update_color();
}

// Moves only the sprite; position stays, so contains still answers for the old place and cleared
// is what marks the widget as gone. The sprite leaves its parent in the destructor.
void Button::clear() {
    if (sprite) sprite->setPosition(-9999, -9999);
    level.reset();
    cleared = 1;
}

void Element::quick_init(Vec2f position_, Vec2f frame, Vec2f size_, int, bool) {
    position = position_;
    size = size_;
    normal_frame = frame;
}

void Element::init(const std::shared_ptr<Level>& level_) { make_sprite(level_, normal_frame, 100); }
