#pragma once
// Watching a kept replay from the local score table, inside the running game: the watch gets a
// scene, a world and settings of its own, so the game's own run, settings and score screen
// wait untouched and come back when the watch ends or is left.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "replay/Replay.h"

namespace engine {
class HttpTransport;
class Scene;
class Settings;
}  // namespace engine
class GameApplication;
class Level;
class LevelNode;
class ReplayWatch;

class ScoresWatch {
public:
    explicit ScoresWatch(GameApplication& app);
    ~ScoresWatch();
    ScoresWatch(const ScoresWatch&) = delete;
    ScoresWatch& operator=(const ScoresWatch&) = delete;

    // One frame of the desktop game: the game's own step, or the watch's while one plays. A
    // tag pressed on the score screen begins the watch on the next frame.
    void frame();
    bool watching() const { return watcher_ != nullptr; }
    // The watch's game node while one plays, else null.
    LevelNode* watched() const { return watched_; }
    // Frames a finished watch stays on its last picture before the score screen comes back.
    static constexpr int kEndHold = 120;

private:
    bool begin(const std::string& path);
    void end();

    GameApplication& app_;
    std::optional<replay::Replay> replay_;
    std::unique_ptr<ReplayWatch> watcher_;
    std::shared_ptr<Level> level_;
    std::shared_ptr<engine::Scene> scene_, game_scene_;
    LevelNode* watched_ = nullptr;
    std::shared_ptr<engine::Settings> game_settings_;
    std::shared_ptr<engine::HttpTransport> game_transport_;
    std::function<int64_t()> game_clock_;
    bool leave_ = false;
    int ended_frames_ = 0;
    int swallow_frames_ = 0;  // after leaving by key, its release must not reach the score screen
};
