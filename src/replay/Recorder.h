#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Http.h"
#include "replay/Replay.h"

class Level;
class LevelNode;

namespace replay {

// Records a run while it is played: the scene calls begin() when a run starts, after_frame()
// at the end of every frame and finish() when it ends; input is heard where the dispatcher
// hands it to the game, and the wall clock through a wrapper that keeps every reading.
class Recorder {
public:
    // Takes each finished run; returns the name it was kept under ("" when it was not).
    using Sink = std::function<std::string(const Replay&)>;
    explicit Recorder(Sink sink, uint32_t digest_interval = 60);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A run starting while one is recorded ends that one as abandoned first.
    void begin(LevelNode& node, RunMode mode);
    void after_frame(const Level& level);
    void reply(HttpReply::Handler handler, const std::shared_ptr<engine::HttpResponse>& response);
    void reward(const AdReward& reward);
    // Hands the run to the sink; nothing while no run is recorded.
    std::string finish(LevelNode& node, EndReason reason);

    bool recording() const { return recording_; }
    // The run last finished, until the next one begins; nothing before the first.
    const Replay* finished() const { return finished_ ? &replay_ : nullptr; }
    uint32_t frame() const { return replay_.result.end_frame; }
    // Hears every digest as it is taken (the verifier compares them as it goes).
    std::function<void(const DigestSample&)> on_sample;

private:
    void listen();
    void stop_listening();

    Sink sink_;
    uint32_t interval_;
    bool recording_ = false;
    bool finished_ = false;
    Replay replay_;
    std::function<int64_t()> outer_clock_;
};

// The start of a run as it stands now: random streams, configuration, settings and the world.
ReplayStart capture_start(LevelNode& node, RunMode mode);
// The run's result and final digest as it stands now.
ReplayResult capture_result(LevelNode& node, EndReason reason, uint32_t frame);

}  // namespace replay
