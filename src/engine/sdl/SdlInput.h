#pragma once
// Turns SDL input events into the engine's: one touch in design units (mouse or first finger,
// presses in the letterbox bars ignored, the click that only brings the window back ignored),
// the pointer hovering, key codes, typing into the focused text field (or into the field that
// typing opens), the mouse wheel on the scroll view under the pointer, and gamepads. (Dragging
// a scroll view and focusing a text field are the widgets' own touch listeners.)
#include <SDL.h>

#include "engine/Events.h"
#include "engine/Math.h"
#include "engine/sdl/SdlGamepads.h"

namespace engine {
class ScrollView;
class TextField;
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

    // The window's keyboard focus, at SDL's tick count: a press while it is away, or just after
    // it came back, only brings the window forward.
    void setFocus(bool focused, Uint32 ticks);
    static constexpr Uint32 kFocusClickMs = 300;

    bool touchDown() const { return touch_down_; }
    const SdlGamepads& gamepads() const { return gamepads_; }

    static KeyCode keyCode(SDL_Keycode key, Uint16 modifiers = 0);

private:
    void press(Vec2f window, InputDevice device);
    void move(Vec2f window);
    void release(Vec2f window);
    void hover(Vec2f window);
    void mouseDown(const SDL_MouseButtonEvent& event);
    void key(const SDL_KeyboardEvent& event);
    void typeInto(TextField& field, const SDL_KeyboardEvent& event);
    void typed(const char* text);
    void wheel(const SDL_MouseWheelEvent& event);
    Vec2f designClamped(Vec2f window) const;

    int window_w_ = 480, window_h_ = 800, output_w_ = 480, output_h_ = 800;
    bool integer_scale_ = false;
    bool touch_down_ = false;
    SDL_FingerID finger_ = 0;
    bool finger_active_ = false;
    bool focused_ = true;
    Uint32 focus_back_at_ = 0;  // when the focus last came back (0: it never went)
    bool swallowed_press_ = false;  // the window-focusing press: its release goes nowhere either
    SDL_Keycode swallowed_key_ = SDLK_UNKNOWN;  // its release goes nowhere (it ended the typing)
    SdlGamepads gamepads_;
};

// The front-most visible, touch-enabled scroll view whose visible rectangle holds `design`.
ScrollView* scrollViewAt(Vec2f design);

}  // namespace engine::sdl
