#include "server/ScoreServer.h"

#include <json/json.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "server/DayKey.h"

namespace server {

namespace {

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

Json::Value rows(const std::vector<ScoreEntry>& entries, std::int64_t own_id) {
    Json::Value table(Json::arrayValue);
    for (const ScoreEntry& entry : entries) {
        Json::Value row(Json::objectValue);
        row["name"] = entry.name;
        row["level"] = entry.level;
        row["score"] = entry.score;
        row["c"] = entry.id == own_id ? 1 : 0;
        table.append(row);
    }
    return table;
}

void reply(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain");
}

std::string utcStamp(std::int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

std::int64_t systemClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

ScoreServer::ScoreServer(ScoreStore& store, ServerSettings settings, Clock clock)
    : store_(store), settings_(std::move(settings)), clock_(std::move(clock)) {
    http_.set_payload_max_length(settings_.max_body);
    // The library's default also sets SO_REUSEPORT, which would let a second server share the
    // port unnoticed; a busy port must make bind() fail.
    http_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    routes();
}

void ScoreServer::routes() {
    http_.Get("/config", [this](const httplib::Request&, httplib::Response& res) { config(res); });
    http_.Get("/allscores", [this](const httplib::Request&, httplib::Response& res) { tables(res, 0, clock_()); });
    http_.Post("/allscores", [this](const httplib::Request& req, httplib::Response& res) { submit(req, res); });

    // The paths exist, only not for these methods.
    auto not_allowed = [](const char* allow) {
        return [allow](const httplib::Request&, httplib::Response& res) {
            res.set_header("Allow", allow);
            reply(res, 405, "method not allowed");
        };
    };
    http_.Post("/config", not_allowed("GET"));
    for (const char* path : {"/config", "/allscores"}) {
        const char* allow = std::string(path) == "/config" ? "GET" : "GET, POST";
        http_.Put(path, not_allowed(allow));
        http_.Patch(path, not_allowed(allow));
        http_.Delete(path, not_allowed(allow));
        http_.Options(path, not_allowed(allow));
    }

    // Statuses the library sets by itself (404, 413, 400 for a broken request) get a text too.
    http_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        reply(res, res.status, res.status == 404 ? "not found" : res.status == 413 ? "body too large" : "bad request");
        return httplib::Server::HandlerResponse::Handled;
    }));
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {}
        std::fprintf(stderr, "request failed: %s\n", what.c_str());
        reply(res, 500, "server error");
    });
    http_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!settings_.log_requests) return;
        // A refusal carries its one-line reason.
        std::string note = res.status >= 400 ? res.body.substr(0, res.body.find('\n')) : "";
        std::fprintf(stderr, "%s %s %s %s %d%s%s\n", utcStamp(clock_()).c_str(), req.remote_addr.c_str(),
                     req.method.c_str(), req.path.c_str(), res.status, note.empty() ? "" : " ", note.c_str());
    });
}

void ScoreServer::config(httplib::Response& res) {
    Json::Value body(Json::objectValue);
    body["display_advertising"] = settings_.display_advertising;
    body["day"] = dayKey(clock_());
    body["message"] = settings_.message;
    res.set_content(compact(body), "application/json");
}

void ScoreServer::tables(httplib::Response& res, std::int64_t own_id, std::int64_t now) {
    std::string day = dayKey(now);
    Json::Value body(Json::objectValue);
    body["weekly"] = rows(store_.best(now - kWeekSeconds, settings_.table_size), own_id);
    body["alltime"] = rows(store_.best(INT64_MIN, settings_.table_size), own_id);
    body["daily"] = rows(store_.bestOfDay(day, settings_.table_size), own_id);
    body["day"] = day;
    res.set_content(compact(body), "application/json");
}

void ScoreServer::submit(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    auto run = readSubmission(req.body, &error);
    if (!run) {
        reply(res, 400, error);
        return;
    }
    std::int64_t now = clock_();
    // Keys of past days are fine (a saved daily run can be finished later); a later day's table
    // must not be filled before that day begins.
    if (run->daily > dayKey(now)) {
        reply(res, 400, "daily challenge of a later day");
        return;
    }
    tables(res, store_.add(*run, now), now);  // one moment for storing and ranking
}

int ScoreServer::bind(const std::string& host, int port) {
    if (port == 0) return http_.bind_to_any_port(host);
    return http_.bind_to_port(host, port) ? port : -1;
}

bool ScoreServer::run() {
    run_entered_ = true;
    bool ok = !stop_requested_ && http_.listen_after_bind();
    run_finished_ = true;
    return ok || stop_requested_;
}

void ScoreServer::stop() {
    stop_requested_ = true;
    // run() may be between its check and the library's loop; the library ignores a stop before that.
    while (run_entered_ && !run_finished_ && !http_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_.stop();
}

}  // namespace server
