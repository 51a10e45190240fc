#pragma once
// The heads-up display: score and wave counters, the status message and its blink, the health
// bar, the spare-life and pause icons, the server's message, the red flash, the full-screen
// picture the screens swap, and the screen shake.
#include <memory>

namespace engine {
class Label;
class Sprite;
}  // namespace engine

struct HudState {
    std::shared_ptr<engine::Label> message_label, score_label, status_label, wave_label, waves_left_label;
    std::shared_ptr<engine::Sprite> health_icon, pause_icon, life_icon, flash_overlay, panel;
    float status_time = 0, blink_time = 0, blink_on = 0, blink_off = 0;
    // a short line over every screen, e.g. why a purchase was refused
    std::shared_ptr<engine::Label> notice_label;
    float notice_time = 0;
    int shown_score = 0, shown_hp = 0, shown_max_hp = 0;
    int shown_lives = -1;
    int health_level = 0;
    float shake_time = 0;
};
