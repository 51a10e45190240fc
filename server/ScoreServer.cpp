/*
 * Turns HTTP requests into answers built from the score database. The front passes a request to
 * handle(), which wraps the way back in a closure that counts and logs, and route() then picks the
 * work by path and method, taking a token from the client's bucket on the routes that are limited.
 * Submissions go through the queue and table reads through the cache or the refresher, so those
 * answers may be sent after route() has returned. A replay is first stored as claimed and then
 * handed to the verifier, whose verdict comes back through replayChecked().
 */
#include "server/ScoreServer.h"

#include <json/json.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <ctime>

#include "server/Base64.h"
#include "server/DayKey.h"
#include "server/RunLimits.h"

namespace server {

namespace {

// An empty indentation makes the writer put the whole document on one line.
std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// The newline added here ends the reason of a refusal; log() cuts the body at the first one to get
// that reason back.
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

// Second 0 gives 1970-01-01T00:00:00Z. gmtime_r fills the caller's own struct, so threads that log
// at the same time do not share a buffer as they would with gmtime.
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
    // Read as unsigned, the bytes of a UTF-8 character (0x80 and up) stay as they are; as signed
    // chars they would be negative, count as below 0x20 and turn into '?'. A line break does turn
    // into '?', so a value cannot start a second log line.
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    return out + "\"";
}

// Two lower-case digits per byte, high half first: the byte 0xA7 gives "a7", and a leading zero is
// kept, so the length is twice `size`.
std::string hexOf(const unsigned char* bytes, size_t size) {
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 15];
    }
    return hex;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return hexOf(digest, sizeof digest);
}

// The routes by name, for counters whose labels a client cannot multiply.
std::string routeLabel(const std::string& path) {
    for (const char* known : {"/", "/config", "/allscores", "/healthz", "/metrics"})
        if (path == known) return path;
    // Searching backwards from position 0 tests the prefix only. "/replays/7" and "/replays/8"
    // share one label, while "/replays" without the slash falls to "other".
    if (path.rfind("/replays/", 0) == 0) return "/replays";
    return "other";
}

// The key that lets the submitter, and nobody else, send the run's replay.
std::string newReplayKey() {
    // 16 bytes make a key of 32 hex digits. When the generator fails no weaker key is made up: the
    // exception reaches handle(), which answers 500, and the run is not queued.
    unsigned char key[16];
    if (RAND_bytes(key, sizeof key) != 1) throw std::runtime_error("no random bytes for a replay key");
    return hexOf(key, sizeof key);
}

// The number in "/replays/123", or 0.
std::int64_t replayId(const std::string& path) {
    // The path must begin with "/replays/", as route() has checked; on a path shorter than that
    // prefix substr would throw.
    std::string digits = path.substr(std::string("/replays/").size());
    // Up to 18 digits fit in 64 bits, so stoll cannot overflow. Signs, letters and a further slash
    // are refused, and since "/replays/0" gives 0 as well, no run with id 0 can be addressed.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoll(digits);
}

// The value of `name` in a query string, undecoded.
std::string queryValue(const std::string& query, const std::string& name) {
    // Walks the pairs between '&' signs and takes the first match. In "a=1&key=xy" the first pair
    // ends at 3, the next starts at 4 and yields "xy". A missing name and an empty value both give
    // "".
    for (size_t at = 0; at <= query.size();) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return "";
}

}  // namespace

std::int64_t systemClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Members are built in the order the header declares them, and several initialisers use earlier
// ones: first_day_ needs the settings, the clock and the store, and the cache needs the watch. The
// argument of value_or is evaluated in either case, so store_.firstDay() records a first day in
// the database even when the settings name one.
ScoreServer::ScoreServer(ScoreStore& store, ServerSettings settings, Clock clock)
    : store_(store),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      first_day_(dayStart(settings_.first_day).value_or(store_.firstDay(clock_()))),
      watch_(isPostgresUrl(store_.target()) ? std::make_unique<RevisionWatch>(store_.target()) : nullptr),
      cache_(store_, settings_.table_size, !settings_.show_unverified, watch_.get()),
      submit_limit_(settings_.submit_rate, settings_.submit_burst),
      read_limit_(settings_.read_rate, settings_.read_burst),
      replay_limit_(settings_.submit_rate, settings_.submit_burst),
      front_(
          settings_.front, [this](HttpRequest req, Respond respond) { handle(std::move(req), std::move(respond)); },
          [this](const std::string&, const std::string& reason) { metrics_.refusal(reason); }),
      refresher_(cache_),
      queue_(store_, refresher_, clock_, settings_.duplicate_window,
             [this](std::function<void()> work) { front_.post(std::move(work)); }) {
    // Without a program verifier_ stays null, which submit() reads as "hand out no key" and
    // takeReplay() as "refuse".
    if (!settings_.verify.program.empty()) {
        verifier_ = std::make_unique<ReplayVerifier>(
            settings_.verify, std::max(1, settings_.verify_workers), settings_.verify_queue,
            [this](const ReplayJob& job, const ReplayOutcome& outcome) { replayChecked(job, outcome); });
        // Only after verifier_ is assigned, since the waiting replays are submitted to it.
        resumeChecking();
    }
    // Other instances' commits of submissions are ranked into the cached tables as they are
    // heard of. Last, so that nothing after it can throw with the watch telling the cache.
    if (watch_)
        watch_->onHeard(
            [this](std::int64_t revision, const std::vector<ScoreEntry>* added) { cache_.heard(revision, added); });
}

ScoreServer::~ScoreServer() {
    if (watch_) watch_->onHeard(nullptr);  // before the cache it tells goes
}

// Replays that were waiting when the server last stopped go back into the queue.
void ScoreServer::resumeChecking() {
    size_t left = 0;
    for (auto& [claim, text] : store_.checkingReplays()) {
        auto bytes = fromBase64(text);
        // Text that does not decode can never be checked, so it is settled as rejected; left
        // waiting, it would come back at every start.
        if (!bytes) {
            store_.settleReplay(claim.id, false);
            continue;
        }
        // A replay the full queue turns away keeps its waiting state in the database, which is how
        // the next start finds it again.
        if (!verifier_->submit({claim, std::move(*bytes)})) ++left;
    }
    if (left) std::fprintf(stderr, "%zu replays wait for a later start: the verification queue is full\n", left);
}

// The verdict is stored before it is counted. When storing fails the run still stands as waiting,
// so its replay is checked again after the next start, and the counter does not show a verdict the
// database lacks.
void ScoreServer::replayChecked(const ReplayJob& job, const ReplayOutcome& outcome) {
    try {
        store_.settleReplay(job.claim.id, outcome.verified);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "storing a replay's verdict failed: %s\n", e.what());
        return;
    }
    metrics_.replay(outcome.verified);
    // With request logging off a rejection is still written, because its detail is kept nowhere
    // else here.
    if (!settings_.log_requests && outcome.verified) return;
    std::string line = "time=" + utcStamp(clock_()) + " replay=" + std::to_string(job.claim.id) +
                       " name=" + quoted(job.claim.name) + (outcome.verified ? " verified" : " rejected") +
                       " detail=" + quoted(outcome.detail);
    std::fprintf(stderr, "%s\n", line.c_str());
}

HttpResponse ScoreServer::takeReplay(const HttpRequest& req, std::int64_t id) {
    if (!verifier_) return refuse(503, "replays are not checked here");
    // Asked before the body is hashed, encoded and written to the database. The answer can be out
    // of date by the time of submit() below, so that call is checked as well.
    if (!verifier_->hasRoom()) {
        HttpResponse res = refuse(503, "verification queue full");
        res.headers.emplace_back("Retry-After", "10");
        return res;
    }
    if (req.body.empty()) return refuse(400, "no replay");
    std::string key = queryValue(req.query, "key");
    if (key.empty()) return refuse(403, "wrong replay key");
    ReplayClaim claim;
    // The store compares and keeps hashes, so it is given the key's hash and not the key. From
    // ReplayTake::Taken on, the run stands as being checked and accepts no second replay.
    switch (store_.takeReplay(id, sha256Hex(key), sha256Hex(req.body), toBase64(req.body), &claim)) {
    case ReplayTake::NoSuchRun:
        return refuse(404, "no such run");
    case ReplayTake::WrongKey:
        return refuse(403, "wrong replay key");
    case ReplayTake::AlreadySent:
        return refuse(409, "a replay was already sent for this run");
    case ReplayTake::UsedByAnotherRun:
        return refuse(409, "this replay was sent for another run");
    case ReplayTake::Taken:
        break;
    }
    // Another request took the last place since hasRoom(). The claim is undone, or the client's
    // retry after ten seconds would be told that a replay was already sent.
    if (!verifier_->submit({claim, req.body})) {
        store_.releaseReplay(id);
        HttpResponse res = refuse(503, "verification queue full");
        res.headers.emplace_back("Retry-After", "10");
        return res;
    }
    HttpResponse res = json("{\"id\":" + std::to_string(id) + ",\"state\":\"pending\"}");
    // 202, since the verdict is still to come; a client learns of it from the tables.
    res.status = 202;
    return res;
}

// A run that is unknown, hidden or not verified gets the same 404, so the answer does not tell
// which it was.
HttpResponse ScoreServer::replayFile(std::int64_t id) {
    auto text = store_.verifiedReplay(id);
    auto bytes = text ? fromBase64(*text) : std::nullopt;
    if (!bytes) return refuse(404, "no verified replay");
    HttpResponse res;
    res.content_type = "application/octet-stream";
    res.body = std::move(*bytes);
    res.headers.emplace_back("Content-Disposition", "attachment; filename=\"halcyra-" + std::to_string(id) + ".hcr\"");
    return res;
}

// The result is remembered because run() refuses to serve without a bound port.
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

// The header is used only when the settings say so. Of "a, b" the part after the last comma is
// taken and trimmed to "b"; the parts before it may be whatever the client itself sent. Without a
// comma rfind gives npos, and npos + 1 wraps to 0, which takes the whole header. A last part of
// nothing but spaces falls back to the connection's address.
std::string ScoreServer::clientAddress(const HttpRequest& req) const {
    if (!settings_.trust_forwarded_for || req.forwarded_for.empty()) return req.address;
    std::string last = req.forwarded_for.substr(req.forwarded_for.rfind(',') + 1);
    size_t start = last.find_first_not_of(' '), end = last.find_last_not_of(' ');
    return start == std::string::npos ? req.address : last.substr(start, end - start + 1);
}

// Counts the reason as well as answering with it. Plain text() is used for the 404, 405 and 500
// answers that are not to count as refusals.
HttpResponse ScoreServer::refuse(int status, const std::string& reason) {
    metrics_.refusal(reason);
    return text(status, reason);
}

void ScoreServer::handle(HttpRequest req, Respond respond) {
    std::string address = clientAddress(req);
    // Kept for the log line and the counters once the answer is ready (the body is not needed).
    auto answer = [this, method = req.method, path = req.path, received = req.received, address,
                   respond](HttpResponse res) {
        // Measured from the arrival of the request, so time spent waiting in the queue or for a
        // refresh is included.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - received).count();
        metrics_.request(routeLabel(path), res.status, seconds);
        log(method, path, address, res, seconds);
        respond(std::move(res));
    };
    try {
        // A request the front has already turned down still comes through here, so that it is
        // counted and logged like the others.
        if (req.refused_status) return answer(refuse(req.refused_status, req.refused_reason));
        route(req, address, answer);
    } catch (const std::exception& e) {
        // Catches what is thrown before route() returns. Work that goes on later, in submit()'s
        // callback and in answerLater(), has its own catch.
        std::fprintf(stderr, "request failed: %s\n", e.what());
        answer(text(500, "server error"));
    }
}

// Every branch has to see to one answer and then return. A helper that returns true has already
// answered, so its caller must stop there.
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
        // 0 means a token was taken; any other value is the wait sent as Retry-After. With the
        // default submit settings an address can send 20 runs at once and then one every ten
        // seconds.
        int wait = limit.take(address);
        if (wait == 0) return false;
        HttpResponse res = refuse(429, "too many requests");
        res.headers.emplace_back("Retry-After", std::to_string(wait));
        answer(res);
        return true;
    };
    // This route and /metrics take no token, so frequent probes do not use up the reads of their
    // address.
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
        return withTables(answer, [](const Tables& tables) {
            HttpResponse res = text(200, "");
            res.content_type = "text/html; charset=utf-8";
            res.body = tables.page();
            return res;
        });
    }
    if (path == "/allscores") {
        if (req.method == "POST") {
            if (limited(submit_limit_)) return;
            return submit(req, address, answer);
        }
        if (!get) return not_allowed("GET, POST");
        if (limited(read_limit_)) return;
        return withTables(answer, [](const Tables& tables) { return json(tables.json()); });
    }
    if (path.rfind("/replays/", 0) == 0) {
        std::int64_t id = replayId(path);
        // Refused before a token is taken or the database is asked.
        if (id == 0) return answer(text(404, "not found"));
        if (req.method == "POST") {
            // The replay bucket has the same rate and burst as the submit bucket but is separate,
            // so sending a run does not use up the token its replay needs.
            if (limited(replay_limit_)) return;
            return answer(takeReplay(req, id));
        }
        if (!get) return not_allowed("GET, POST");
        if (limited(read_limit_)) return;
        return answer(replayFile(id));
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

// An empty result lets the run through. The bounds on level, score and time hold for every run;
// the date checks after them apply to daily runs only.
std::string ScoreServer::submitRefusal(const Submission& run) {
    std::string beyond = reachRefusal(run);
    if (!beyond.empty()) return beyond;
    if (run.daily.empty()) return "";
    auto start = dayStart(run.daily);
    if (!start) return "bad daily";
    // A saved daily run can be finished on a later day; a later day's table must not be filled
    // before that day begins, nor a day before the server existed.
    if (*start > clock_()) return "daily challenge of a later day";
    // first_day_ may lie in the middle of a day, as when the store took it from its clock. Going
    // through the day key brings it back to the start of that day: with a first day noted at
    // 15:00, a daily run of that same day starts at 00:00 and would otherwise be refused.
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
    std::string key = verifier_ ? newReplayKey() : "";
    // The digest is taken over the raw body, so the same bytes sent again count as a duplicate
    // while a body with one byte changed is a new run. The key itself lives only in the callback
    // until the answer is made; the store gets its hash.
    queue_.submit(
        NewRun{*run, address, sha256Hex(req.body), key.empty() ? "" : sha256Hex(key)},
        [this, answer, key](const StoredRun* stored, std::shared_ptr<const Tables> tables, const std::string& failure) {
            // This may run after handle() has returned, when its catch no longer covers it.
            try {
                // Null means that storing failed; a ban or a duplicate is a successful result with
                // its flag set.
                if (!stored) {
                    std::fprintf(stderr, "storing a run failed: %s\n", failure.c_str());
                    return answer(text(500, "server error"));
                }
                if (stored->banned) return answer(refuse(403, "banned"));
                // A duplicate's replay goes with the first copy, whose key was given then.
                answer(json(tablesJson(*tables, stored->id, stored->duplicate ? "" : key)));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "request failed: %s\n", e.what());
                answer(text(500, "server error"));
            }
        });
}

void ScoreServer::withTables(const std::function<void(HttpResponse)>& answer,
                             std::function<HttpResponse(const Tables&)> reply) {
    // Tables known to be current are answered at once on this thread. Otherwise the refresher
    // calls back later, which is why `answer` and `reply` are captured by value.
    if (auto tables = cache_.known(clock_())) return answer(reply(*tables));
    refresher_.current(clock_(), [this, answer, reply](std::shared_ptr<const Tables> tables, const std::string& error) {
        answerLater(answer, [tables, error, reply] {
            if (!tables) {
                std::fprintf(stderr, "reading the tables failed: %s\n", error.c_str());
                return text(500, "server error");
            }
            return reply(*tables);
        });
    });
}

// Building a page or its JSON on the front's threads leaves the refresher free for its next read.
// Both functions are moved into the closure because it outlives this call.
void ScoreServer::answerLater(std::function<void(HttpResponse)> answer, std::function<HttpResponse()> make) {
    front_.post([answer = std::move(answer), make = std::move(make)] {
        try {
            answer(make());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "request failed: %s\n", e.what());
            answer(text(500, "server error"));
        }
    });
}

void ScoreServer::log(const std::string& method, const std::string& path, const std::string& address,
                      const HttpResponse& res, double seconds) {
    if (!settings_.log_requests) return;
    std::string line = "time=" + utcStamp(clock_()) + " address=" + address + " method=" + quoted(method) +
                       " path=" + quoted(path) + " status=" + std::to_string(res.status);
    char latency[32];
    // 0.01234 s is written as 12.340. snprintf cuts an overlong number short instead of writing
    // past the buffer.
    std::snprintf(latency, sizeof latency, " latency_ms=%.3f", seconds * 1000);
    line += latency;
    // A refusal carries its one-line reason.
    if (res.status >= 400) line += " reason=" + quoted(res.body.substr(0, res.body.find('\n')));
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace server
