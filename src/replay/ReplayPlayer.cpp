/*
 * Feeds a recorded run into a LevelNode. The game is launched on the store from settings(),
 * start() puts back the recorded state and begins the run, and then each frame is a deliver()
 * followed by the game's own step and advance(). The replay is held by reference and must outlive
 * the player. From start() until the destructor the platform's clock is a function that points
 * into this object, so the player has to stay alive while the game runs.
 */
#include "replay/ReplayPlayer.h"

#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "fx/Star.h"
#include "fx/Starlayer.h"
#include "fx/Starmap.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

namespace replay {

namespace {

std::string restore_stars(Level& level, const ReplayStart& start) {
    if (!level.starmap) return start.stars.empty() ? "" : "the game has no star field";
    size_t stars = 0;
    for (auto& layer : level.starmap->layers) stars += layer->stars.size();
    // Checked before anything is changed, so a refused replay leaves the field as it was and the
    // loops below cannot index past the recorded lists. The stars are one flat list dealt out in
    // layer order: layers of 2 and 3 stars take entries 0-1 and 2-4.
    if (level.starmap->layers.size() != start.star_speeds.size() || stars != start.stars.size())
        return "the star field has another shape than the recorded one";
    size_t at = 0, layer_at = 0;
    for (auto& layer : level.starmap->layers) {
        layer->speed = start.star_speeds[layer_at++];
        for (auto& star : layer->stars) star->position = start.stars[at++];
    }
    return "";
}

void deliver_reply(LevelNode& node, const HttpReply& reply) {
    std::shared_ptr<engine::HttpResponse> response;
    // A reply recorded without a response is handed on as a null pointer, so the handler takes the
    // same path as in the run.
    if (reply.present) {
        response = std::make_shared<engine::HttpResponse>();
        response->succeeded = reply.succeeded;
        response->code = reply.code;
        response->error = reply.error;
        response->body = reply.body;
    }
    if (reply.handler == HttpReply::Handler::Config)
        node.onConfigReceived(nullptr, response);
    else
        node.onScoresReceived(nullptr, response);
}

}  // namespace

ReplayPlayer::ReplayPlayer(const Replay& replay) : replay_(replay) {}

ReplayPlayer::~ReplayPlayer() {
    // The installed clock captures this and would dangle. When start() gave up before installing
    // it, outer_clock_ is empty and must not replace the real one.
    if (clock_installed_) engine::platform().clock = std::move(outer_clock_);
}

std::shared_ptr<engine::Settings> ReplayPlayer::settings() const {
    auto store = std::make_shared<engine::Settings>();
    for (auto& [key, value] : replay_.start.settings) {
        if (auto* number = std::get_if<int>(&value))
            store->setInt(key, *number);
        else
            store->setString(key, std::get<std::string>(value));
    }
    return store;
}

std::string ReplayPlayer::start(LevelNode& node) {
    auto& start = replay_.start;
    auto& level = *node.level;
    if (std::string error = restore_stars(level, start); !error.empty()) return error;
    node.run.day = start.day;
    node.run.daily_available = start.daily_available;
    node.menu.display_advertising = start.display_advertising;
    node.menu.config_received = start.config_received;
    node.menu.message = start.message;
    node.overlays.name = start.player_name;
    level.lives = start.lives;
    level.lives_used = start.lives_used;
    node.hud.shake_time = start.shake_time;
    if (node.hud.flash_overlay) node.hud.flash_overlay->setOpacity(static_cast<uint8_t>(start.flash_opacity));
    node.input.pressed_keys = start.pressed_keys;
    DRandom::getInstance()->restore(start.random);

    // State, random streams and clock are all in place before the run begins below, so whatever
    // its first steps draw or read comes from the recording.
    outer_clock_ = engine::platform().clock;
    clock_installed_ = true;
    engine::platform().clock = [this] {
        auto& readings = replay_.start.clock_readings;
        // Readings are handed out one per call, in order, whatever the frame. Once they run out
        // the last one repeats and clock_overrun_ stays set.
        if (next_reading_ < readings.size()) return readings[next_reading_++];
        clock_overrun_ = true;
        return readings.empty() ? replay_.start.started_at : readings.back();
    };
    switch (start.mode) {
    case RunMode::NewGame:
        node.button_manager->new_game();
        break;
    case RunMode::Daily:
        if (!node.run.daily_available) return "the daily challenge was not open";
        node.button_manager->daily_challenge();
        break;
    case RunMode::Continued:
        if (!node.run.can_continue || !node.run.needs_load) return "the saved run cannot be continued";
        node.do_menu_continue();
        break;
    }
    return "";
}

void ReplayPlayer::deliver(LevelNode& node, const std::function<bool()>& stop) {
    auto& events = replay_.events;
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    // Takes all events due by now: on frame 5, events at 3, 5, 5 and 8 yield the first three. The
    // index moves on before the delivery, so after an early stop the next call goes on with the
    // following event.
    while (next_event_ < events.size() && events[next_event_].frame <= frame_) {
        auto& event = events[next_event_++];
        if (auto* input = std::get_if<engine::InputEvent>(&event.what))
            dispatcher.deliver(*input);
        else if (auto* reward = std::get_if<AdReward>(&event.what))
            node.onRewardAction(reward->ad_id, reward->placement, reward->amount, reward->succeeded);
        else
            deliver_reply(node, std::get<HttpReply>(event.what));
        if (stop && stop()) return;
    }
}

}  // namespace replay
