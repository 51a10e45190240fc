#pragma once
// Watching a replay in the window: the recorded run plays with the HUD, and a small bar at the
// bottom offers pause, 1x/2x/4x/8x, a single frame and a skip to the next wave. The keys and
// the mouse reach the bar only; the game hears nothing but the recorded input.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Events.h"
#include "replay/ReplayPlayer.h"

namespace engine {
class Label;
class Node;
}  // namespace engine
class LevelNode;

class ReplayWatch {
public:
    ReplayWatch(const replay::Replay& replay, int speed);
    ~ReplayWatch();
    ReplayWatch(const ReplayWatch&) = delete;
    ReplayWatch& operator=(const ReplayWatch&) = delete;

    // Takes every key and touch of the director's dispatcher for the bar, until destroyed.
    void attach();

    // One shown frame: begins the run on the first, then steps as fast as the bar says.
    void frame(LevelNode& node);
    // A key or a touch from the window.
    void control(const engine::InputEvent& event);
    // Escape or Back calls this when set; else it ends the program (`halcyra --replay`).
    std::function<void()> on_leave;
    const std::string& error() const { return error_; }
    uint32_t played() const { return player_.frame(); }  // frames of the run stepped so far
    bool ended() const { return ended_; }
    bool paused() const { return paused_; }
    int speed() const { return speed_; }

private:
    void step(LevelNode& node);
    void build_bar();
    void update_bar(const LevelNode& node);

    replay::ReplayPlayer player_;
    bool attached_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool paused_ = false;
    bool step_once_ = false;
    int speed_ = 1;
    int skip_to_wave_ = -1;  // stepping fast until this wave begins
    int wave_ = 0;
    std::string error_;
    std::shared_ptr<engine::Node> bar_;
    std::shared_ptr<engine::Label> status_;
    struct Button {
        std::shared_ptr<engine::Label> label;
        int action;  // 0 pause, 1..8 a speed, 9 one frame, 10 next wave
    };
    std::vector<Button> buttons_;
};
