#pragma once
// The overlays over the game (pause, about, help, settings, name entry): the screen to return
// to, the name field, and the preferences the settings overlay edits.
#include <memory>
#include <string>
#include <vector>

#include "engine/Events.h"

namespace engine {
class Label;
class TextField;
}  // namespace engine

struct OverlayState {
    int previous_state = 0;
    std::shared_ptr<engine::TextField> name_field;
    bool name_asked = false;  // the name entry opens by itself once per app run
    std::string name = "???";
    int volume = 1;
    std::vector<float> volume_levels{0.0f, 0.3f, 0.6f, 1.0f};
    // music and effects levels under the sound switch, in steps of a tenth; the top step plays
    // at the switch's own volume, as before these levels existed
    static constexpr int kMixSteps = 10;
    int music_level = kMixSteps;
    int effects_level = kMixSteps;
    std::shared_ptr<engine::Label> music_label, effects_label, scale_label;  // on the settings screen
    bool show_ads = true;
    // the help page on screen ("help", "quickhelp", or none) and the device its picture shows
    std::string help_page;
    engine::InputDevice help_device = engine::InputDevice::Touch;
};
