#pragma once
// What the world asks of the scene that shows it, and what the scene tells the world. The
// world owns this shape and never knows the scene; without one (tests, tools) it plays on quietly.
#include <functional>
#include <optional>
#include <string>

#include "engine/Math.h"

namespace engine {
class Node;
}

struct SceneLink {
    // asked by the world
    engine::Node* layer = nullptr;  // where entities put their sprites
    std::function<void(const std::string& file, float volume)> play_sound;
    std::function<void(float seconds)> shake;

    // told by the scene
    bool hold_player_in_field = false;  // during play the player's ship stays inside the field
    std::optional<engine::Rect> bullet_window;  // the shop's preview: bullets of a living ship die outside it

    // raised by the world: the wave is over, and the scene starts the next one between step and settle
    bool wave_finished = false;
};
