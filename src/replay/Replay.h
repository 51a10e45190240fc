#pragma once
// A recorded run: where it starts, every frame's input, and how it ended. The file format that
// carries it is described in docs/replay-format.md.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/Events.h"
#include "world/DRandom.h"
#include "world/Vec2f.h"
#include "world/WorldDigest.h"

namespace replay {

enum class RunMode { NewGame = 0, Daily = 1, Continued = 2 };
const char* mode_name(RunMode mode);  // "normal", "daily", "continued"

// How the recording ended. A game over and an abandoned run (another one started) come from
// the game itself; a saved run and a quit may come from outside (the app left the foreground).
enum class EndReason { GameOver = 0, Saved = 1, Abandoned = 2, Quit = 3 };
const char* end_name(EndReason reason);

using Sha256 = std::array<uint8_t, 32>;

// Everything the run reads that was decided before it began, so a replay needs no frame of
// what came before: the random streams, the server's configuration, the settings store (with
// the saved document for a continued run), and the little of the world that carries over.
struct ReplayStart {
    std::string game_version;
    std::array<Sha256, 3> catalogues{};  // weapons, paths, names
    RunMode mode = RunMode::NewGame;
    int64_t started_at = 0;  // the wall clock when the run began (seconds)
    DRandom::State random;
    std::vector<int64_t> clock_readings;  // every wall-clock reading the run made, in order
    // the remote configuration as the run found it
    std::string day;
    bool daily_available = false;
    bool display_advertising = false;
    bool config_received = false;
    std::string message;
    std::string player_name;
    std::vector<std::pair<std::string, std::variant<int, std::string>>> settings;
    // the world and the scene as they stood
    int lives = 0, lives_used = 0;
    float shake_time = 0;
    int flash_opacity = 0;
    std::vector<engine::KeyCode> pressed_keys;
    std::vector<float> star_speeds;  // one per star layer
    std::vector<Vec2f> stars;  // every star, layer by layer
};

// A server reply that arrived during the run: its handler is called again with it on replay.
struct HttpReply {
    enum class Handler { Config = 0, Scores = 1 };
    Handler handler = Handler::Config;
    bool present = false;  // false: the handler was called without a response
    bool succeeded = false;
    long code = 0;
    std::string error, body;
    bool operator==(const HttpReply&) const = default;
};

// The ad plug-in's word on a rewarded video: it pays the run's cash, so a replay carries it.
struct AdReward {
    std::string ad_id, placement;
    float amount = 0;
    bool succeeded = false;
    bool operator==(const AdReward&) const = default;
};

// One thing that reached the game before frame `frame` was stepped.
struct FrameEvent {
    uint32_t frame = 0;
    std::variant<engine::InputEvent, HttpReply, AdReward> what;
    bool operator==(const FrameEvent&) const = default;
};

struct DigestSample {
    uint32_t frame = 0;
    WorldDigest digest;
    bool operator==(const DigestSample&) const = default;
};

struct ReplayResult {
    EndReason reason = EndReason::GameOver;
    uint32_t end_frame = 0;  // frames stepped before the run ended
    int wave_id = 0, score = 0, cash = 0, lives_used = 0;
    float time_played = 0;  // minutes
    WorldDigest final_digest;
    bool operator==(const ReplayResult&) const = default;
};

struct Replay {
    ReplayStart start;
    std::vector<FrameEvent> events;
    uint32_t digest_interval = 60;
    std::vector<DigestSample> digests;  // every digest_interval frames
    ReplayResult result;
};

// The digest fields that are hashes of many values: a replay keeps their low 16 bits folded
// with the high ones, so its digests stay small; counters are kept whole.
bool folded(int field);
WorldDigest fold(const WorldDigest& digest);

}  // namespace replay
