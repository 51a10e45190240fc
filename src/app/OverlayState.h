#pragma once
// The overlays over the game (pause, about, help, settings, name entry): the screen to return
// to, the name field, and the preferences the settings overlay edits.
#include <memory>
#include <string>
#include <vector>

namespace engine {
class TextField;
}

struct OverlayState {
    int previous_state = 0;
    std::shared_ptr<engine::TextField> name_field;
    bool name_asked = false;  // the name entry opens by itself once per app run
    std::string name = "???";
    int volume = 1;
    std::vector<float> volume_levels{0.0f, 0.3f, 0.6f, 1.0f};
    bool show_ads = true;
};
