#pragma once
// Turns SDL input events into the engine's: one touch in design units (mouse or first finger,
// presses in the letterbox bars ignored), key codes, typing into the focused text field, the
// mouse wheel on the scroll view under the pointer. (Dragging a scroll view and focusing a
// text field are the widgets' own touch listeners.)
#include <SDL.h>

#include "engine/Events.h"
#include "engine/Math.h"

namespace engine {
class ScrollView;
}  // namespace engine

namespace engine::sdl {

class SdlInput {
public:
    // Window size in SDL's window coordinates and the output size in pixels (they differ on
    // high-DPI screens); the letterbox is computed on the pixels.
    void setGeometry(int window_width, int window_height, int output_width, int output_height, bool integer_scale);

    // Window coordinates → design units; false when the point is outside the design area.
    bool toDesign(float window_x, float window_y, Vec2f* design) const;

    // Handles one input event; returns false when it was not an input event.
    bool handle(const SDL_Event& event);

    bool touchDown() const { return touch_down_; }

    static KeyCode keyCode(SDL_Keycode key);

private:
    void press(Vec2f window);
    void move(Vec2f window);
    void release(Vec2f window);
    void key(const SDL_KeyboardEvent& event);
    void wheel(const SDL_MouseWheelEvent& event);
    Vec2f designClamped(Vec2f window) const;

    int window_w_ = 480, window_h_ = 800, output_w_ = 480, output_h_ = 800;
    bool integer_scale_ = false;
    bool touch_down_ = false;
    SDL_FingerID finger_ = 0;
    bool finger_active_ = false;
};

// The front-most visible, touch-enabled scroll view whose visible rectangle holds `design`.
ScrollView* scrollViewAt(Vec2f design);

}  // namespace engine::sdl
