#pragma once
// The game's score server over plain HTTP:
//   GET  /config     {"day": ..., "display_advertising": ..., "message": ...}
//   GET  /allscores  the weekly, all-time and daily tables and the day key
//   POST /allscores  a finished run; the reply is the tables with that run marked "c": 1, and
//                    "replay": {"id", "key"} saying where its replay may be sent
//   POST /replays/ID?key=KEY  the run's replay (the .hcr file), re-played by the worker pool
//   GET  /replays/ID a verified run's replay
//   GET  /           the public leaderboard page
//   GET  /healthz    "ok" while the process serves; GET /metrics  Prometheus counters
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/HttpFront.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/ReplayVerifier.h"
#include "server/RevisionWatch.h"
#include "server/ScoreStore.h"
#include "server/SubmitQueue.h"
#include "server/TableCache.h"
#include "server/TableRefresher.h"

namespace server {

struct ServerSettings {
    std::string message;  // shown on the game's main menu
    bool display_advertising = false;
    int table_size = 100;  // the game shows at most 100 rows of a table
    bool log_requests = true;  // one line per request on standard error
    FrontLimits front;
    // Token buckets per client address. A player sends one run per game and reads the tables
    // a few times a minute; a household or café behind one address stays far inside too.
    double submit_rate = 0.1, submit_burst = 20;
    double read_rate = 5, read_burst = 120;
    std::int64_t duplicate_window = 24 * 60 * 60;  // the same body again within it is stored once
    std::string first_day;  // YYYY-MM-DD before which no daily run is taken; empty: the database's
    bool trust_forwarded_for = false;  // behind a proxy: the client is the last X-Forwarded-For address
    // Whether the weekly and all-time tables show runs whose replay was not verified (the daily
    // table never does).
    bool show_unverified = true;
    // Replays are checked when `verify.program` is set; without it POST /replays is refused.
    VerifyProcess verify;
    int verify_workers = 2;
    size_t verify_queue = 256;
};

// Unix seconds now; tests pass their own.
using Clock = std::function<std::int64_t()>;
std::int64_t systemClock();

class ScoreServer {
public:
    ScoreServer(ScoreStore& store, ServerSettings settings, Clock clock = systemClock);
    ~ScoreServer();
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Binds `host`:`port` (0 picks a free port); the port bound, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when serving could not start.
    bool run();
    // Ends run() from any thread, also one that has not reached run() yet.
    void stop();

    Metrics& metrics() { return metrics_; }

private:
    void handle(HttpRequest req, Respond respond);
    void route(const HttpRequest& req, const std::string& address, const std::function<void(HttpResponse)>& answer);
    HttpResponse config();
    void submit(const HttpRequest& req, const std::string& address, const std::function<void(HttpResponse)>& answer);
    // Answers with what `reply` makes of tables at least as new as the database is now.
    void withTables(const std::function<void(HttpResponse)>& answer, std::function<HttpResponse(const Tables&)> reply);
    // Makes and sends the answer on one of the front's threads.
    void answerLater(std::function<void(HttpResponse)> answer, std::function<HttpResponse()> make);
    // Nothing when the run can have been played, else the reason (bans are checked as it is stored).
    std::string submitRefusal(const Submission& run);
    HttpResponse refuse(int status, const std::string& reason);
    HttpResponse takeReplay(const HttpRequest& req, std::int64_t id);
    HttpResponse replayFile(std::int64_t id);
    void replayChecked(const ReplayJob& job, const ReplayOutcome& outcome);
    void resumeChecking();
    std::string clientAddress(const HttpRequest& req) const;
    void log(const std::string& method, const std::string& path, const std::string& address, const HttpResponse& res,
             double seconds);

    ScoreStore& store_;
    ServerSettings settings_;
    Clock clock_;
    std::int64_t first_day_;
    Metrics metrics_;
    std::unique_ptr<RevisionWatch> watch_;  // for a PostgreSQL database
    TableCache cache_;
    RateLimiter submit_limit_;
    RateLimiter read_limit_;
    RateLimiter replay_limit_;
    HttpFront front_;
    TableRefresher refresher_;  // after the front, which its answers go through
    SubmitQueue queue_;  // after the refresher: its last batches are answered before the refresher stops
    std::unique_ptr<ReplayVerifier> verifier_;  // last: its workers end first
    bool bound_ = false;
};

}  // namespace server
