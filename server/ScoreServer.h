#pragma once
// The game's score server over plain HTTP:
//   GET  /config     {"day": ..., "display_advertising": ..., "message": ...}
//   GET  /allscores  the weekly, all-time and daily tables and the day key
//   POST /allscores  a finished run; the reply is the tables with that run marked "c": 1
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "server/ScoreStore.h"

namespace server {

struct ServerSettings {
    std::string message;  // shown on the game's main menu
    bool display_advertising = false;
    size_t max_body = 64 * 1024;  // a run with its ship is a few KiB
    int table_size = 100;  // the game shows at most 100 rows of a table
    bool log_requests = true;  // one line per request on standard error
};

// Unix seconds now; tests pass their own.
using Clock = std::function<std::int64_t()>;
std::int64_t systemClock();

constexpr std::int64_t kWeekSeconds = 7 * 24 * 60 * 60;

class ScoreServer {
public:
    ScoreServer(ScoreStore& store, ServerSettings settings, Clock clock = systemClock);
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Binds `host`:`port` (0 picks a free port); the port bound, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when serving could not start or failed.
    bool run();
    // Ends run() from any thread, also one that has not reached run() yet.
    void stop();

private:
    void routes();
    void config(httplib::Response& res);
    // The three tables as of `now`, marking the run `own_id` (0: none).
    void tables(httplib::Response& res, std::int64_t own_id, std::int64_t now);
    void submit(const httplib::Request& req, httplib::Response& res);

    ScoreStore& store_;
    ServerSettings settings_;
    Clock clock_;
    httplib::Server http_;
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> run_entered_{false};
    std::atomic<bool> run_finished_{false};
};

}  // namespace server
