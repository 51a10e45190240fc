/*
 * Turns SDL's controller events into the engine's button and stick events. Pads are opened as SDL
 * announces them and kept by instance id, and input from an id not in that map is dropped. Both
 * axes of the left stick are stored as they arrive, shaped together by stick(), and passed to the
 * dispatcher only when the result differs from the last one sent. The stored stick is shared by
 * all pads, not kept for each.
 */
#include "engine/sdl/SdlGamepads.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/Log.h"

namespace engine::sdl {

SdlGamepads::~SdlGamepads() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

// True means the event was a controller event, even when nothing came of it, as with an unmapped
// button or an unknown pad. False leaves it for other handlers.
bool SdlGamepads::handle(const SDL_Event& event) {
    auto& events = Director::instance().getEventDispatcher();
    GamepadButton which;
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // In an added event `which` is a device index, good only for opening; in the other events
        // it is the instance id that keys pads_.
        open(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        close(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
        // button() writes `which` only when it returns true, so the order of these tests keeps an
        // unset value from being sent.
        if (pads_.count(event.cbutton.which) && button(event.cbutton.button, &which)) events.gamepadPressed(which);
        return true;
    case SDL_CONTROLLERBUTTONUP:
        if (pads_.count(event.cbutton.which) && button(event.cbutton.button, &which)) events.gamepadReleased(which);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (pads_.count(event.caxis.which)) axis(event.caxis);
        return true;
    default:
        return false;
    }
}

void SdlGamepads::open(int device_index) {
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) {
        log("gamepad: cannot open controller %d: %s", device_index, SDL_GetError());
        return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads_.count(id)) {  // announced twice (present at start and added): keep the first
        // SDL counts the opens of one controller, so this gives back the second open and leaves
        // the first pad usable.
        SDL_GameControllerClose(pad);
        return;
    }
    pads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    log("gamepad: %s connected", name ? name : "a controller");
}

void SdlGamepads::close(SDL_JoystickID id) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    log("gamepad: a controller was unplugged, %d left", connected());
    // a stick held while its pad goes would otherwise keep steering
    x_ = y_ = 0;
    // The centred stick is sent only if the game last heard of a push. With several pads this also
    // centres a stick held on another one, until its next axis event.
    if (sent_.x != 0 || sent_.y != 0) {
        sent_ = {};
        Director::instance().getEventDispatcher().gamepadStick(sent_);
    }
}

void SdlGamepads::axis(const SDL_ControllerAxisEvent& event) {
    if (event.axis == SDL_CONTROLLER_AXIS_LEFTX)
        x_ = event.value;
    else if (event.axis == SDL_CONTROLLER_AXIS_LEFTY)
        y_ = event.value;
    else
        return;
    Vec2f now = stick(x_, y_);
    // Movement inside the dead zone, or past full travel in the same direction, gives an equal
    // vector and sends nothing.
    if (now.x == sent_.x && now.y == sent_.y) return;
    sent_ = now;
    Director::instance().getEventDispatcher().gamepadStick(now);
}

// Shapes both axes as one vector, so the dead zone is round and a push keeps its direction. Full
// right (32767, 0) gives (1, 0). A corner at (32767, 32767) has length 1.41, is capped to 1 and
// gives about (0.71, -0.71).
Vec2f SdlGamepads::stick(Sint16 x, Sint16 y) {
    // Sint16 reaches -32768, which would divide to just under -1, hence the clamp. SDL's y grows
    // downwards; the minus sign makes up positive.
    Vec2f v{std::max(-1.0f, x / 32767.0f), -std::max(-1.0f, y / 32767.0f)};
    float length = std::hypot(v.x, v.y);
    // This also returns for a centred stick, whose zero length would be divided by below.
    if (length <= kDeadZone) return {};
    // the travel past the dead zone maps onto 0..1, so the slowest push is still slow
    float scaled = std::min(1.0f, (length - kDeadZone) / (1 - kDeadZone));
    return {v.x / length * scaled, v.y / length * scaled};
}

// False for a button the engine has no name for here, such as the guide button or a stick click;
// the output is then left untouched.
bool SdlGamepads::button(Uint8 sdl_button, GamepadButton* button) {
    switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A:
        *button = GamepadButton::A;
        return true;
    case SDL_CONTROLLER_BUTTON_B:
        *button = GamepadButton::B;
        return true;
    case SDL_CONTROLLER_BUTTON_X:
        *button = GamepadButton::X;
        return true;
    case SDL_CONTROLLER_BUTTON_Y:
        *button = GamepadButton::Y;
        return true;
    case SDL_CONTROLLER_BUTTON_BACK:
        *button = GamepadButton::Back;
        return true;
    case SDL_CONTROLLER_BUTTON_START:
        *button = GamepadButton::Start;
        return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        *button = GamepadButton::LeftShoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        *button = GamepadButton::RightShoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        *button = GamepadButton::DPadUp;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        *button = GamepadButton::DPadDown;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        *button = GamepadButton::DPadLeft;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        *button = GamepadButton::DPadRight;
        return true;
    default:
        return false;
    }
}

}  // namespace engine::sdl
