#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "replay/Replay.h"

namespace engine {
class Settings;
}
class LevelNode;

namespace replay {

// Plays a recorded run back into a freshly launched game: puts back what the run started
// from, begins it the way it began, and hands the game each frame's recorded input before
// that frame is stepped. The wall clock answers with the recorded readings meanwhile.
class ReplayPlayer {
public:
    explicit ReplayPlayer(const Replay& replay);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // The settings store the run began with: launch the game on it.
    std::shared_ptr<engine::Settings> settings() const;
    // Rebuilds the start on the launched game's menu and begins the run; "" when it could,
    // else why not.
    std::string start(LevelNode& node);
    // Delivers the input recorded before the current frame; `stop` is asked after each event
    // and ends the delivery early when it says so (the run ended on that event).
    void deliver(LevelNode& node, const std::function<bool()>& stop = nullptr);
    void advance() { ++frame_; }

    uint32_t frame() const { return frame_; }
    bool finished() const { return frame_ >= replay_.result.end_frame; }
    // The game read the clock more often than the run did.
    bool clock_overrun() const { return clock_overrun_; }
    const Replay& replay() const { return replay_; }

private:
    const Replay& replay_;
    uint32_t frame_ = 0;
    size_t next_event_ = 0;
    size_t next_reading_ = 0;
    bool clock_overrun_ = false;
    bool clock_installed_ = false;
    std::function<int64_t()> outer_clock_;
};

}  // namespace replay
