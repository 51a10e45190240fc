// The score server: submitting a run, the three online tables, the remote configuration.
#include <json/json.h>

#include <algorithm>

#include "app/LevelNode.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Utf8.h"
#include "meta/DailyKey.h"
#include "meta/OnlineScores.h"
#include "meta/ReplayUpload.h"
#include "meta/ScoreSubmission.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "ships/Ship.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

// Characters of the server's menu message shown: four lines of the menu's font.
constexpr size_t kMaxMessageLength = 200;

// The transport's error text, or the status when the transport itself worked.
static std::string failure_text(const engine::HttpResponse& response) {
    if (!response.error.empty()) return response.error;
    return "HTTP status " + std::to_string(response.code);
}

// A failed exchange or a reply that is not JSON (parsed on the worker) is reported and ignored.
static bool read_reply(const engine::HttpResponse& response, const char* what) {
    if (!response.succeeded) {
        engine::out() << "Response failed: " << failure_text(response) << std::endl;
        return false;
    }
    if (response.json_ok) return true;
    engine::out() << "Failed to parse " << what << '\n' << response.json_errors << std::endl;
    return false;
}

static RunReport run_report(const LevelNode& node) {
    Json::Value ship(Json::objectValue);
    ship["player"] = node.level->player ? node.level->player->save() : Json::Value();
    RunReport run;
    run.name = node.overlays.name;
    run.level = node.level->wave_id;
    run.score = node.level->score;
    run.version = LevelNode::get_version();
    run.time_played = node.run.time_played;
    run.daily = node.run.daily_mode;
    run.day = node.run.day;
    run.ship = Json::FastWriter().write(ship);
    return run;
}

void LevelNode::retrieve_scores(bool submit) {
    scores.scores_received = false;
    scores.animation_frame = 0;  // the waiting ring turns until a reply arrives
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = "/allscores";
    request->json = true;
    request->callback = [this](engine::HttpClient* client, std::shared_ptr<engine::HttpResponse> response) {
        onScoresReceived(client, response);
    };
    handle_local_scores(submit);
    if (submit) {
        request->type = engine::HttpRequest::Type::POST;
        request->body = score_submission::body(run_report(*this));
    } else {
        request->type = engine::HttpRequest::Type::GET;
    }
    engine::http().send(request);
}

// The reply's day key, unless it is not one: then it is refused, with the reason logged.
static void take_day(LevelNode& node, const Json::Value& reply) {
    std::string day = reply["day"].asString();
    if (is_day_key(day))
        node.run.day = day;
    else
        engine::log("Score server: the day '%s' is not a date (YYYY-MM-DD), ignored",
                    engine::utf8::prefix(day, 40).c_str());
}

// The rows of the three tables, built in order; a JSON error keeps the rows built before it.
static void build_online_rows(LevelNode& node, const Json::Value& reply, std::string rows[3]) {
    Score run{node.overlays.name, node.level->score, node.level->wave_id};
    try {
        take_day(node, reply);
        bool weekly_no_tail = node.scores.scores_from_menu || node.run.daily_mode;
        online_scores::append_rows(reply["weekly"], weekly_no_tail, run, rows[0], node.scores.weekly_scroll);
        online_scores::append_rows(reply["alltime"], weekly_no_tail, run, rows[1], node.scores.alltime_scroll);
        online_scores::append_rows(reply["daily"], node.scores.scores_from_menu, run, rows[2],
                                   node.scores.daily_scroll);
    } catch (const Json::Exception& e) {
        engine::out() << "Failed processing scores: " << e.what() << std::endl;
    }
}

// The server's answer to a submitted run names where the run's replay goes: it is sent once,
// in a request of its own, so the form older servers read stays as it was.
static void send_run_replay(LevelNode& node, const Json::Value& reply) {
    const Json::Value& where = reply["replay"];
    if (!node.scores.run_replay || !where.isObject() || !where["id"].isIntegral() || !where["key"].isString()) return;
    std::string key = where["key"].asString();
    if (key.empty() || key.find_first_not_of("0123456789abcdef") != std::string::npos) return;
    std::string url = "/replays/" + std::to_string(where["id"].asLargestInt()) + "?key=" + key;
    node.scores.replay_uploads.push_back(ReplayUpload::start(std::move(url), replay::encode(*node.scores.run_replay)));
    node.scores.run_replay.reset();
}

void LevelNode::poll_replay_uploads() {
    auto& uploads = scores.replay_uploads;
    for (auto& upload : uploads) upload->poll();
    uploads.erase(std::remove_if(uploads.begin(), uploads.end(), [](const auto& u) { return u->finished(); }),
                  uploads.end());
}

void LevelNode::onScoresReceived(engine::HttpClient*, const std::shared_ptr<engine::HttpResponse>& response) {
    if (recorder) recorder->reply(replay::HttpReply::Handler::Scores, response);
    // the replay goes whatever the screen: a player who left the table, or closed the game at
    // the name prompt, still gets the run verified
    if (response && response->succeeded && response->json_ok && response->json.isObject())
        send_run_replay(*this, response->json);
    // a reply that comes after the screen was left must not draw on another one
    if (state() != STATE_GAME_OVER && state() != STATE_SCORES) return;
    scores.weekly_scroll = scores.alltime_scroll = scores.daily_scroll = 1.0f;
    scores.weekly_text.clear();
    scores.alltime_text.clear();
    scores.daily_text.clear();
    if (!response) return;
    scores.scores_received = true;
    if (!read_reply(*response, "scores")) return;
    std::string rows[3];
    build_online_rows(*this, response->json, rows);
    scores.weekly_text += rows[0];
    scores.alltime_text += rows[1];
    scores.daily_text += rows[2];
    engine::out() << "done" << std::endl;
    update_gameover();
}

// Steps that may meet a reply of the wrong shape; whatever was set before the error stays.
static void apply_config(LevelNode& node, const Json::Value& reply) {
    node.menu.display_advertising = reply["display_advertising"].asBool();
    take_day(node, reply);
    // a server's text is cut before it reaches a label: no reply can stall the layout
    node.menu.message = engine::utf8::prefix(reply["message"].asString(), kMaxMessageLength);
    if (node.state() == STATE_MENU) node.hud.message_label->setString(node.menu.message);
    // without a day there is no challenge to play: the server would refuse its run at the end
    if (node.run.day.empty()) {
        node.run.daily_available = false;
        return;
    }
    // three attempts per day key; the counter lives under a namespaced key, never the bare day
    if (engine::settings().getInt(daily_attempts_key(node.run.day), 0) <= 2) {
        node.run.daily_available = true;
        if (node.state() == STATE_MENU) node.button_manager->update_menu();
    }
}

void LevelNode::onConfigReceived(engine::HttpClient*, const std::shared_ptr<engine::HttpResponse>& response) {
    if (recorder) recorder->reply(replay::HttpReply::Handler::Config, response);
    engine::out() << "config received" << std::endl;
    if (!response) return;
    engine::out() << "response code: " << response->code << std::endl;
    const std::string& server = engine::http().baseUrl();
    if (!response->succeeded)
        engine::notice("scores: server %s not reached (%s); scores are kept on this computer", server.c_str(),
                       failure_text(*response).c_str());
    if (!read_reply(*response, "config")) return;
    engine::notice("scores: online with %s", server.c_str());
    try {
        apply_config(*this, response->json);
    } catch (const Json::Exception& e) {
        engine::out() << "Failed processing config: " << e.what() << std::endl;
    }
    menu.config_received = true;
}
