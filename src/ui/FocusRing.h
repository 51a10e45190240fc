#pragma once
// The keyboard and gamepad cursor over the screen's widgets: a frame around the focused one,
// moved by direction (to the nearest widget that way) or in list order, and kept on the same
// place when a click rebuilds the screen. It shows once a key or a pad moves it; the mouse and
// touches hide it again.
#include <memory>
#include <vector>

#include "world/Vec2f.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

class Button;

class FocusRing {
public:
    enum class Direction { Up, Down, Left, Right };
    using Widgets = std::vector<std::shared_ptr<Button>>;

    static constexpr int kZ = 100001;  // just above the widgets

    FocusRing() = default;
    FocusRing(const FocusRing&) = delete;
    FocusRing& operator=(const FocusRing&) = delete;
    ~FocusRing();

    void attach(engine::Node* layer) { layer_ = layer; }  // where the frame is drawn

    // The first press only shows the ring (on the focused widget, or the screen's first).
    void move(const Widgets& widgets, Direction direction);
    void step(const Widgets& widgets, int delta);  // Tab and Shift+Tab, wrapping around
    // Shows the ring (on the focused widget, or the screen's first).
    void show(const Widgets& widgets);
    // Shows the ring on the widget at `place`, if one is there.
    void focus_at(const Widgets& widgets, Vec2f place);
    void hide();
    // Follows the screen: a rebuilt one keeps the place, a new one starts on its first widget.
    void refresh(const Widgets& widgets);

    bool visible() const { return visible_; }
    // The widget an activation goes to: visible and still on screen, else null.
    std::shared_ptr<Button> focused() const;
    // A widget the ring can land on: on screen, enabled, with an action.
    static bool focusable(const Button& button);

private:
    void focus(const std::shared_ptr<Button>& button);
    void draw();
    std::shared_ptr<Button> first(const Widgets& widgets) const;

    engine::Node* layer_ = nullptr;
    std::weak_ptr<Button> focused_;
    Vec2f place_{-1, -1};
    bool visible_ = false;
    std::shared_ptr<engine::Sprite> frame_;
    Vec2f frame_size_;
};
