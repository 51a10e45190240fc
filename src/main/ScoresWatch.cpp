/*
 * Switches the desktop game over to a kept replay and back. While nothing is watched, frame()
 * steps the game and then looks for a watch request from the score screen; otherwise it drives the
 * watcher. begin() saves the game's settings, transport, clock and scene before putting the
 * replay's in their place, and end() puts them back. Leaving is only noted when the key arrives,
 * and acted on at the next frame().
 */
#include "main/ScoresWatch.h"

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "main/ReplayWatch.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayPlayer.h"
#include "replay/Verifier.h"
#include "world/Level.h"

ScoresWatch::ScoresWatch(GameApplication& app) : app_(app) {}

ScoresWatch::~ScoresWatch() {
    // end() can install an interceptor that holds this, so the line below has to come after it.
    if (watcher_) end();
    if (swallow_frames_ > 0) engine::Director::instance().getEventDispatcher().setInterceptor(nullptr);
}

void ScoresWatch::frame() {
    auto& director = engine::Director::instance();
    if (!watcher_) {
        // Runs down the wait set by end(), and frees the input before the game's own step.
        if (swallow_frames_ > 0 && --swallow_frames_ == 0) director.getEventDispatcher().setInterceptor(nullptr);
        director.step();
        LevelNode* node = app_.node();
        if (node && !node->scores.watch_request.empty()) {
            std::string path = std::move(node->scores.watch_request);
            // Cleared before begin(), so a replay that cannot be opened is not tried again every
            // frame.
            node->scores.watch_request.clear();
            begin(path);
        }
        return;
    }
    if (watcher_->ended()) ++ended_frames_;
    // A finished watch is drawn for 120 more frames and closed on the 121st.
    if (leave_ || ended_frames_ > kEndHold) {
        end();
        return;
    }
    watcher_->frame(*watched_);
}

bool ScoresWatch::begin(const std::string& path) {
    std::string bytes, error;
    if (engine::readFile(path, &bytes)) replay_ = replay::decode(bytes, &error);
    // A replay that decodes must also pass this check; an empty answer means it can be played.
    if (replay_) error = replay::why_refused(*replay_, UINT64_MAX);
    if (!replay_ || !error.empty()) {
        // the file went or changed since the tag was pressed: the score screen stays
        engine::out() << "Cannot watch " << path << ": " << (error.empty() ? "unreadable" : error) << std::endl;
        replay_.reset();
        return false;
    }
    auto& platform = engine::platform();
    // Saved before anything is replaced, for end() and for the failure path below. The level and
    // scene are made after the swap, so they are built under the run's own settings.
    game_settings_ = platform.settings;
    game_transport_ = engine::http().transport();
    game_clock_ = platform.clock;
    // the run's own settings, clock and no network, as `halcyra --replay` watches
    platform.settings = replay::ReplayPlayer(*replay_).settings();
    engine::http().setTransport(nullptr);
    // Stands still at the start time of the run, held by value so that it does not depend on
    // replay_.
    platform.clock = [at = replay_->start.started_at] { return at; };

    auto& director = engine::Director::instance();
    level_ = std::make_shared<Level>();
    scene_ = LevelNode::createScene(level_);
    if (!scene_) {
        engine::out() << "Cannot watch " << path << ": the scene could not be made" << std::endl;
        platform.settings = game_settings_;
        engine::http().setTransport(game_transport_);
        platform.clock = game_clock_;
        level_->release();
        level_.reset();
        replay_.reset();
        return false;
    }
    // Does not own the node: scene_ keeps it alive, and end() clears this pointer before letting
    // the scene go.
    watched_ = dynamic_cast<LevelNode*>(scene_->getChildren().front().get());
    // Taken before the director changes scenes, so the game's scene stays alive and can be run
    // again.
    game_scene_ = director.getRunningScene();
    director.runWithScene(scene_);
    watcher_ = std::make_unique<ReplayWatch>(*replay_, 1);
    // Only sets a flag, as it is called from inside the watcher's own control(); ending here would
    // destroy the watcher while it is still running.
    watcher_->on_leave = [this] { leave_ = true; };
    watcher_->attach();
    leave_ = false;
    ended_frames_ = 0;
    return true;
}

void ScoresWatch::end() {
    // Read now because leave_ is reset below. It is false when the watch simply ran out.
    bool left_by_key = leave_;
    watcher_.reset();  // gives the input back and puts back the clock it read from
    auto& director = engine::Director::instance();
    director.runWithScene(game_scene_);
    if (LevelNode* node = app_.node()) node->hold_pictures();
    auto& platform = engine::platform();
    platform.settings = game_settings_;
    engine::http().setTransport(game_transport_);
    platform.clock = game_clock_;
    watched_ = nullptr;
    scene_.reset();
    game_scene_.reset();
    if (level_) level_->release();
    level_.reset();
    replay_.reset();
    leave_ = false;
    if (left_by_key) {
        // Escape on the score screen ends the game: the release of the key that left the watch
        // is not for it
        swallow_frames_ = 30;
        // Input is held back until the release is seen, or for 30 frames if none comes. The count
        // is set to 1, not 0, so that the next frame() removes the interceptor rather than the
        // handler removing itself.
        director.getEventDispatcher().setInterceptor([this](const engine::InputEvent& event) {
            if (event.kind == engine::InputEvent::Kind::KeyReleased) swallow_frames_ = 1;
        });
    }
}
