/*
 * Collects one run into replay_ while it is played. begin() captures the starting state and then
 * hooks the event dispatcher and the platform clock; from there input, replies and rewards are
 * stamped with the current frame count, and after_frame() advances that count and samples digests.
 * finish() unhooks both, captures the result and passes the replay to the sink. The replay stays
 * readable through finished() until the next begin() replaces it.
 */
#include "replay/Recorder.h"

#include <ctime>

#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "fx/Star.h"
#include "fx/Starlayer.h"
#include "fx/Starmap.h"
#include "replay/CatalogueDigest.h"
#include "world/Level.h"

namespace replay {

Recorder::Recorder(Sink sink, uint32_t digest_interval) : sink_(std::move(sink)), interval_(digest_interval) {}

Recorder::~Recorder() {
    // The observer and the clock wrapper both capture this, so they must not outlive the recorder.
    // The sink gets nothing here.
    if (recording_) stop_listening();
}

void Recorder::begin(LevelNode& node, RunMode mode) {
    if (recording_) finish(node, EndReason::Abandoned);
    replay_ = Replay();
    finished_ = false;
    replay_.digest_interval = interval_;
    // Captured before listen(): assigning start afterwards would wipe the clock readings collected
    // in it.
    replay_.start = capture_start(node, mode);
    recording_ = true;
    listen();
}

// Input and clock readings go into the run from here until it ends.
void Recorder::listen() {
    engine::Director::instance().getEventDispatcher().setObserver([this](const engine::InputEvent& event) {
        // end_frame counts the frames stepped so far, so an event arriving after ten frames
        // carries 10 and belongs before the eleventh step.
        replay_.events.push_back({replay_.result.end_frame, event});
    });
    outer_clock_ = engine::platform().clock;
    engine::platform().clock = [this] {
        int64_t reading = outer_clock_ ? outer_clock_() : static_cast<int64_t>(std::time(nullptr));
        replay_.start.clock_readings.push_back(reading);
        return reading;
    };
}

void Recorder::stop_listening() {
    engine::Director::instance().getEventDispatcher().setObserver(nullptr);
    engine::platform().clock = std::move(outer_clock_);
    // A moved-from std::function has unspecified content, so it is emptied explicitly.
    outer_clock_ = nullptr;
}

void Recorder::after_frame(const Level& level) {
    if (!recording_) return;
    uint32_t frame = ++replay_.result.end_frame;
    // With the default interval, frames 60, 120 and so on are sampled. The interval must not be 0,
    // since it is the divisor here.
    if (frame % interval_ != 0) return;
    replay_.digests.push_back({frame, fold(WorldDigest::of(level))});
    if (on_sample) on_sample(replay_.digests.back());
}

void Recorder::reply(HttpReply::Handler handler, const std::shared_ptr<engine::HttpResponse>& response) {
    if (!recording_) return;
    HttpReply reply;
    reply.handler = handler;
    // A call without a response is kept too, with present false, so that a replay can repeat it.
    reply.present = response != nullptr;
    if (response) {
        reply.succeeded = response->succeeded;
        reply.code = response->code;
        reply.error = response->error;
        reply.body = response->body;
    }
    replay_.events.push_back({replay_.result.end_frame, reply});
}

void Recorder::reward(const AdReward& reward) {
    if (recording_) replay_.events.push_back({replay_.result.end_frame, reward});
}

std::string Recorder::finish(LevelNode& node, EndReason reason) {
    if (!recording_) return "";
    recording_ = false;
    finished_ = true;
    // Unhooked before the sink runs, so clock readings made while the run is being stored stay out
    // of it.
    stop_listening();
    replay_.result = capture_result(node, reason, replay_.result.end_frame);
    return sink_ ? sink_(replay_) : "";
}

ReplayStart capture_start(LevelNode& node, RunMode mode) {
    ReplayStart start;
    start.game_version = LevelNode::get_version();
    start.catalogues = catalogue_digests();
    start.mode = mode;
    // the real date, for the file's name: reading the game's clock here would be one reading too many
    start.started_at = static_cast<int64_t>(std::time(nullptr));
    start.random = DRandom::getInstance()->state();
    start.day = node.run.day;
    start.daily_available = node.run.daily_available;
    start.display_advertising = node.menu.display_advertising;
    start.config_received = node.menu.config_received;
    start.message = node.menu.message;
    start.player_name = node.overlays.name;
    // the score table is only read after the run; the saved document only by a continued run
    for (auto& [key, value] : engine::settings().values())
        if (key != "scores" && (key != "save" || mode == RunMode::Continued)) start.settings.emplace_back(key, value);
    auto& level = *node.level;
    start.lives = level.lives;
    start.lives_used = level.lives_used;
    start.shake_time = node.hud.shake_time;
    start.flash_opacity = node.hud.flash_overlay ? node.hud.flash_overlay->getOpacity() : 0;
    start.pressed_keys = node.input.pressed_keys;
    if (level.starmap)
        for (auto& layer : level.starmap->layers) {
            // Speeds are one per layer while the stars form one flat list, so both depend on the
            // layers being walked in the same order on replay.
            start.star_speeds.push_back(layer->speed);
            for (auto& star : layer->stars) start.stars.push_back(star->position);
        }
    return start;
}

ReplayResult capture_result(LevelNode& node, EndReason reason, uint32_t frame) {
    auto& level = *node.level;
    ReplayResult result;
    result.reason = reason;
    result.end_frame = frame;
    result.wave_id = level.wave_id;
    result.score = level.score;
    result.cash = level.cash;
    result.lives_used = level.lives_used;
    result.time_played = node.run.time_played;
    // Folded like the periodic samples, so the final digest has the same form as they do.
    result.final_digest = fold(WorldDigest::of(level));
    return result;
}

}  // namespace replay
