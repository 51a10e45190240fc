#include "server/ScoreServer.h"

#include <json/json.h>
#include <openssl/sha.h>

#include <cstdio>
#include <ctime>

#include "server/DayKey.h"
#include "server/RunLimits.h"

namespace server {

namespace {

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

HttpResponse text(int status, const std::string& body) {
    HttpResponse res;
    res.status = status;
    res.body = body + "\n";
    return res;
}

HttpResponse json(std::string body) {
    HttpResponse res;
    res.content_type = "application/json";
    res.body = std::move(body);
    return res;
}

std::string utcStamp(std::int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return stamp;
}

// A logfmt value: quoted, with quotes and backslashes escaped and anything unprintable as '?'.
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    return out + "\"";
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

// The routes by name, for counters whose labels a client cannot multiply.
std::string routeLabel(const std::string& path) {
    for (const char* known : {"/", "/config", "/allscores", "/healthz", "/metrics"})
        if (path == known) return path;
    return "other";
}

}  // namespace

std::int64_t systemClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

ScoreServer::ScoreServer(ScoreStore& store, ServerSettings settings, Clock clock)
    : store_(store),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      first_day_(dayStart(settings_.first_day).value_or(store_.firstDay(clock_()))),
      cache_(store_, settings_.table_size),
      submit_limit_(settings_.submit_rate, settings_.submit_burst),
      read_limit_(settings_.read_rate, settings_.read_burst),
      front_(
          settings_.front, [this](HttpRequest req, Respond respond) { handle(std::move(req), std::move(respond)); },
          [this](const std::string&, const std::string& reason) { metrics_.refusal(reason); }),
      queue_(store_, cache_, clock_, settings_.duplicate_window) {}

int ScoreServer::bind(const std::string& host, int port) {
    int bound = front_.bind(host, port);
    bound_ = bound > 0;
    return bound;
}

bool ScoreServer::run() {
    if (!bound_) return false;
    front_.run();
    return true;
}

void ScoreServer::stop() { front_.stop(); }

std::string ScoreServer::clientAddress(const HttpRequest& req) const {
    if (!settings_.trust_forwarded_for || req.forwarded_for.empty()) return req.address;
    std::string last = req.forwarded_for.substr(req.forwarded_for.rfind(',') + 1);
    size_t start = last.find_first_not_of(' '), end = last.find_last_not_of(' ');
    return start == std::string::npos ? req.address : last.substr(start, end - start + 1);
}

HttpResponse ScoreServer::refuse(int status, const std::string& reason) {
    metrics_.refusal(reason);
    return text(status, reason);
}

void ScoreServer::handle(HttpRequest req, Respond respond) {
    std::string address = clientAddress(req);
    // Kept for the log line and the counters once the answer is ready (the body is not needed).
    auto answer = [this, method = req.method, path = req.path, received = req.received, address,
                   respond](HttpResponse res) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - received).count();
        metrics_.request(routeLabel(path), res.status, seconds);
        log(method, path, address, res, seconds);
        respond(std::move(res));
    };
    try {
        if (req.refused_status) return answer(refuse(req.refused_status, req.refused_reason));
        route(req, address, answer);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "request failed: %s\n", e.what());
        answer(text(500, "server error"));
    }
}

void ScoreServer::route(const HttpRequest& req, const std::string& address,
                        const std::function<void(HttpResponse)>& answer) {
    const std::string& path = req.path;
    bool get = req.method == "GET";
    auto not_allowed = [&](const char* allow) {
        HttpResponse res = text(405, "method not allowed");
        res.headers.emplace_back("Allow", allow);
        answer(res);
    };
    auto limited = [&](RateLimiter& limit) {
        int wait = limit.take(address);
        if (wait == 0) return false;
        HttpResponse res = refuse(429, "too many requests");
        res.headers.emplace_back("Retry-After", std::to_string(wait));
        answer(res);
        return true;
    };
    if (path == "/healthz") return get ? answer(text(200, "ok")) : not_allowed("GET");
    if (path == "/metrics") {
        if (!get) return not_allowed("GET");
        HttpResponse res = text(200, "");
        res.content_type = "text/plain; version=0.0.4";
        res.body = metrics_.text(store_.sizeBytes(), front_.openConnections());
        return answer(res);
    }
    if (path == "/config") {
        if (!get) return not_allowed("GET");
        if (limited(read_limit_)) return;
        return answer(config());
    }
    if (path == "/") {
        if (!get) return not_allowed("GET");
        if (limited(read_limit_)) return;
        HttpResponse res = text(200, "");
        res.content_type = "text/html; charset=utf-8";
        res.body = cache_.get(clock_())->page();
        return answer(res);
    }
    if (path == "/allscores") {
        if (req.method == "POST") {
            if (limited(submit_limit_)) return;
            return submit(req, address, answer);
        }
        if (!get) return not_allowed("GET, POST");
        if (limited(read_limit_)) return;
        return answer(json(cache_.get(clock_())->json));
    }
    answer(text(404, "not found"));
}

HttpResponse ScoreServer::config() {
    Json::Value body(Json::objectValue);
    body["display_advertising"] = settings_.display_advertising;
    body["day"] = dayKey(clock_());
    body["message"] = settings_.message;
    return json(compact(body));
}

std::string ScoreServer::submitRefusal(const Submission& run) {
    std::string beyond = reachRefusal(run);
    if (!beyond.empty()) return beyond;
    if (run.daily.empty()) return "";
    auto start = dayStart(run.daily);
    if (!start) return "bad daily";
    // A saved daily run can be finished on a later day; a later day's table must not be filled
    // before that day begins, nor a day before the server existed.
    if (*start > clock_()) return "daily challenge of a later day";
    if (*start < *dayStart(dayKey(first_day_))) return "daily challenge before the first day";
    return "";
}

void ScoreServer::submit(const HttpRequest& req, const std::string& address,
                         const std::function<void(HttpResponse)>& answer) {
    std::string error;
    auto run = readSubmission(req.body, &error);
    if (!run) return answer(refuse(400, error));
    std::string refusal = submitRefusal(*run);
    if (!refusal.empty()) return answer(refuse(400, refusal));
    queue_.submit(NewRun{*run, address, sha256Hex(req.body)},
                  [this, answer](const StoredRun* stored, const Tables* tables, const std::string& failure) {
                      if (!stored) {
                          std::fprintf(stderr, "storing a run failed: %s\n", failure.c_str());
                          return answer(text(500, "server error"));
                      }
                      if (stored->banned) return answer(refuse(403, "banned"));
                      answer(json(tablesJson(*tables, stored->id)));
                  });
}

void ScoreServer::log(const std::string& method, const std::string& path, const std::string& address,
                      const HttpResponse& res, double seconds) {
    if (!settings_.log_requests) return;
    std::string line = "time=" + utcStamp(clock_()) + " address=" + address + " method=" + quoted(method) +
                       " path=" + quoted(path) + " status=" + std::to_string(res.status);
    char latency[32];
    std::snprintf(latency, sizeof latency, " latency_ms=%.3f", seconds * 1000);
    line += latency;
    // A refusal carries its one-line reason.
    if (res.status >= 400) line += " reason=" + quoted(res.body.substr(0, res.body.find('\n')));
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace server
