#pragma once
// Gamepads through SDL's game controller API: every controller plugged in (at start or later)
// is opened, one unplugged is closed; buttons and the left stick go to the event dispatcher.
// All pads act as one, the way a single-player game expects.
#include <SDL.h>

#include <map>

#include "engine/Events.h"
#include "engine/Math.h"

namespace engine::sdl {

class SdlGamepads {
public:
    static constexpr float kDeadZone = 0.25f;  // of the stick's travel, so a worn stick does not drift

    SdlGamepads() = default;
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Handles one controller event; false when it was none.
    bool handle(const SDL_Event& event);
    int connected() const { return static_cast<int>(pads_.size()); }

    // SDL's axis values (-32768..32767, y down) as a stick in -1..1 with y up, dead zone removed.
    static Vec2f stick(Sint16 x, Sint16 y);
    static bool button(Uint8 sdl_button, GamepadButton* button);

private:
    void open(int device_index);
    void close(SDL_JoystickID id);
    void axis(const SDL_ControllerAxisEvent& event);

    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    Sint16 x_ = 0, y_ = 0;
    Vec2f sent_;  // the stick as the game last heard it
};

}  // namespace engine::sdl
