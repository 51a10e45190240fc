#pragma once
// Runs of the real headless game played by the simulation's bot with a replay recorder on,
// the way the desktop game and `halcyra-sim --record` record them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "replay/Replay.h"

class LevelNode;
namespace engine {
class Settings;
}

namespace support {

class Session;

struct RecordedRunSetup {
    int64_t clock = 1700000000;  // wall-clock seconds at the first frame; one more every 60 frames
    long long frames = 3000;  // at most this many frames, then the run is cut ("quit")
    const char* day = nullptr;  // the server names this day and the bot opens the daily challenge
    bool save_at_end = false;  // the app goes to the background at the end instead: the run is saved
    bool continue_saved = false;  // start by continuing the run saved in `settings`
    std::shared_ptr<engine::Settings> settings;  // the store to play on (a fresh one when null)
    // Called between frames, before the bot acts: what the outside world does to the run.
    std::function<void(Session&, LevelNode&)> between_frames;
};

// The replay of the first run the bot played.
replay::Replay record_bot_run(const RecordedRunSetup& setup);

}  // namespace support
