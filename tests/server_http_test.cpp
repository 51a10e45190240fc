// The score server over a real HTTP exchange on 127.0.0.1: a server on a free port in a
// thread, against a real SQLite file in a temp dir and against a real PostgreSQL database,
// and cpp-httplib's client for the game.
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>

#include "app/StringFormat.h"
#include "meta/MD5.h"
#include "meta/OnlineScores.h"
#include "meta/ScoreRows.h"
#include "meta/ScoreSubmission.h"
#include "replay/ReplayCodec.h"
#include "server/Base64.h"
#include "server/Database.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "server/Submission.h"
#include "server_fixture.h"
#include "support/RecordedRun.h"
#include "support/TempDir.h"

using namespace server;
using namespace server_test;

namespace {

// One server instance on a free port over `target`.
struct Instance {
    Instance(const std::string& target, ServerSettings settings, std::atomic<std::int64_t>& now) {
        std::string error;
        store = ScoreStore::open(target, &error);
        EXPECT_TRUE(store) << error;
        if (!store) return;
        server = std::make_unique<ScoreServer>(*store, settings, [&now] { return now.load(); });
        port = server->bind("127.0.0.1", 0);
        EXPECT_GT(port, 0);
        thread = std::thread([this] { EXPECT_TRUE(server->run()); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    ~Instance() {
        client.reset();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<ScoreServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<httplib::Client> client;
};

class ServerHttp : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        target = freshDatabase(GetParam(), dir, "scores.sqlite");
        if (target.empty()) GTEST_SKIP() << "no PostgreSQL here: ctest starts one (tests/postgres_fixture.sh)";
        settings.log_requests = false;
        settings.submit_rate = 0;  // rate limits have their own test
        settings.read_rate = 0;
        settings.first_day = "2026-12-01";
        start();
    }
    void TearDown() override { shutdown(); }

    void start() {
        instance = std::make_unique<Instance>(target, settings, now);
        ASSERT_TRUE(instance->store && instance->port > 0);
        store = instance->store.get();
        client = instance->client.get();
        port = instance->port;
    }
    void shutdown() {
        instance.reset();
        store = nullptr;
        client = nullptr;
    }

    Json::Value get(const std::string& path, httplib::Client* via = nullptr) {
        auto res = (via ? via : client)->Get(path.c_str());
        EXPECT_TRUE(res) << path;
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        return parse(res->body);
    }

    // Posts as the game does; the reply parsed when the status is `expected` 200, else its text.
    Json::Value submit(const std::string& text, int expected = 200, httplib::Client* via = nullptr) {
        auto res = (via ? via : client)->Post("/allscores", text, "text/plain");
        EXPECT_TRUE(res);
        if (!res) return {};
        EXPECT_EQ(res->status, expected) << text.substr(0, 200) << " -> " << res->body;
        return expected == 200 ? parse(res->body) : Json::Value(res->body);
    }

    // A second connection to the same database, as another instance or an operator has.
    std::unique_ptr<Database> database() {
        std::string error;
        auto db = connectDatabase(target, &error);
        EXPECT_TRUE(db) << error;
        return db;
    }

    support::TempDir dir;
    std::string target;
    ServerSettings settings;
    std::atomic<std::int64_t> now{kNoon};
    std::unique_ptr<Instance> instance;
    ScoreStore* store = nullptr;
    httplib::Client* client = nullptr;
    int port = 0;
};

INSTANTIATE_TEST_SUITE_P(Backends, ServerHttp, ::testing::ValuesIn(kBackends));

TEST_P(ServerHttp, ConfigTellsAdvertisingTheUtcDayAndTheMessage) {
    Json::Value expected(Json::objectValue);
    expected["display_advertising"] = false;
    expected["day"] = "2026-12-23";
    expected["message"] = "";
    EXPECT_EQ(get("/config"), expected);

    shutdown();
    settings.display_advertising = true;
    settings.message = "DAILY \"HARD\" MODE \xC3\x85";
    now = kNoon + 12 * 60 * 60;  // midnight: the next day's challenge
    start();
    expected["display_advertising"] = true;
    expected["day"] = "2026-12-24";
    expected["message"] = settings.message;
    Json::Value config = get("/config");
    EXPECT_EQ(config, expected);
    EXPECT_TRUE(config["display_advertising"].isBool());
}

TEST_P(ServerHttp, ARunIsMarkedInItsReplyAndTheSameBodyAgainIsStoredOnceAndAnsweredAsTheFirst) {
    // Exactly the game's body for the design's example, digest worked out independently.
    std::string game_body =
        "name=ACE&level=3&score=1500&version=v1.6.0&hash=7716dafb295553f58601503958d90f39"
        "&time_played=2.500000&ship={\"player\":{\"hp\":80}}\n";
    Json::Value reply = submit(game_body);
    EXPECT_EQ(reply["weekly"], table({entry("ACE", 3, 1500, 1)}));
    EXPECT_EQ(reply["alltime"], table({entry("ACE", 3, 1500, 1)}));
    EXPECT_EQ(reply["daily"], Json::Value(Json::arrayValue));
    EXPECT_EQ(reply["day"], "2026-12-23");
    EXPECT_EQ(reply.size(), 4u);

    Json::Value tables = get("/allscores");
    EXPECT_EQ(tables["weekly"], table({entry("ACE", 3, 1500, 0)}));
    EXPECT_EQ(tables["alltime"], table({entry("ACE", 3, 1500, 0)}));
    EXPECT_EQ(tables["day"], "2026-12-23");

    // A resend (a retry after a lost reply) is the same run: one row, marked as before.
    now = kNoon + 60;
    EXPECT_EQ(submit(game_body), reply);
    EXPECT_EQ(store->count(), 1);

    // Another run with equal numbers is a new row, ranked after the first.
    Played other;
    other.time_played = "2.600000";
    reply = submit(body(other));
    EXPECT_EQ(reply["alltime"], table({entry("ACE", 3, 1500, 0), entry("ACE", 3, 1500, 1)}));

    // Past the window the same body counts again.
    now = kNoon + settings.duplicate_window + 61;
    submit(game_body);
    EXPECT_EQ(store->count(), 3);
}

TEST_P(ServerHttp, TheSameBodySentAtOnceFromManyClientsIsStoredOnce) {
    std::string text = body(Played{});
    std::vector<std::thread> senders;
    std::atomic<int> accepted{0};
    for (int t = 0; t < 8; ++t)
        senders.emplace_back([&] {
            httplib::Client own("127.0.0.1", port);
            auto res = own.Post("/allscores", text, "text/plain");
            if (res && res->status == 200 && res->body.find("\"c\":1") != std::string::npos) ++accepted;
        });
    for (std::thread& s : senders) s.join();
    EXPECT_EQ(accepted, 8);
    EXPECT_EQ(store->count(), 1);
}

TEST_P(ServerHttp, RefusalsSayWhyInOneLineAndStoreNothing) {
    Played run;
    std::string good = body(run);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    auto with = [](auto change) {
        Played r;
        change(r);
        return body(r);
    };
    std::string hash = md5(checkText("ACE", "3", "1500", "v1.6.0", "2.500000", ""));
    auto form = [](const std::string& level, const std::string& score, const std::string& version) {
        return "name=ACE&level=" + level + "&score=" + score + "&version=" + version +
               "&hash=" + md5(checkText("ACE", level, score, version, "2.500000", "")) +
               "&time_played=2.500000&ship={\"player\":{}}\n";
    };
    const std::pair<std::string, std::string> refused[] = {
        {replaced(hash, std::string(hash).replace(0, 1, hash[0] == '0' ? "1" : "0")), "hash does not match"},
        {replaced("score=1500", "score=1499"), "hash does not match"},
        {replaced("&time_played=2.500000", "&time_played=2.5"), "hash does not match"},
        {replaced("&ship=", "&daily=2026-12-23&ship="), "hash does not match"},  // the digest covers the day
        {replaced("&hash=" + hash, ""), "missing fields"},
        {replaced("&hash=" + hash, "&hash=" + hash.substr(0, 31)), "bad hash"},
        {replaced("&ship=", "&shop="), "missing fields"},
        {good.substr(0, good.find("&ship=")), "missing fields"},
        {"", "missing fields"},
        {std::string(100, '&'), "missing fields"},
        {"score=1500&name=ACE&level=3&version=v1.6.0&hash=" + hash + "&time_played=2.500000&ship={}", "missing fields"},
        {with([](Played& r) { r.name = ""; }), "bad name"},
        {with([](Played& r) { r.name = "A\nB"; }), "bad name"},
        {with([](Played& r) { r.name = std::string("A\0B", 3); }), "bad name"},
        {with([](Played& r) { r.name = "A\xC5Z"; }), "bad name"},  // Latin-1, not UTF-8
        {with([](Played& r) { r.name = "AB\xE2\x82"; }), "bad name"},  // a cut sequence
        {with([](Played& r) { r.name = "\xC0\xC1"; }), "bad name"},  // an overlong form
        {with([](Played& r) { r.name = "\xE2\x80\xAEKCA"; }), "bad name"},  // right-to-left override
        {with([](Played& r) { r.name = "A\xE2\x80\x8B"; }), "bad name"},  // zero-width space
        {with([](Played& r) { r.name = "   "; }), "bad name"},
        {with([](Played& r) { r.name = "\xC2\xA0\xE3\x80\x80"; }), "bad name"},  // no-break and ideographic spaces
        {with([](Played& r) { r.time_played = "2,500000"; }), "bad time_played"},
        {with([](Played& r) { r.time_played = "inf"; }), "bad time_played"},
        {with([](Played& r) { r.time_played = "-1.000000"; }), "bad time_played"},
        {with([](Played& r) { r.time_played = "100000000000000.000000"; }), "time_played out of reach"},
        {with([](Played& r) { r.time_played = "1000000000000000.000000"; }), "bad time_played"},
        {with([](Played& r) { r.daily = "tomorrow"; }), "bad daily"},
        {with([](Played& r) { r.daily = "2026-02-30", r.level = 1001, r.score = 50000; }), "bad daily"},
        {with([](Played& r) { r.daily = "2026-12-24", r.level = 1001, r.score = 50000; }),
         "daily challenge of a later day"},
        {with([](Played& r) { r.daily = "2026-11-30", r.level = 1001, r.score = 50000; }),
         "daily challenge before the first day"},
        {with([](Played& r) { r.daily = "2026-12-23"; }), "level out of reach"},  // a daily run starts at 1000
        {with([](Played& r) { r.daily = "2026-12-23", r.level = 1001; }), "score below what the level pays"},
        {with([](Played& r) { r.score = -5; }), "score below what the level pays"},
        {with([](Played& r) { r.score = 10; }), "score below what the level pays"},  // wave 1 alone pays 30
        {with([](Played& r) { r.level = -1; }), "level out of reach"},
        {with([](Played& r) { r.level = 0; }), "level out of reach"},
        {with([](Played& r) { r.score = 2147483647; }), "score out of reach"},
        {with([](Played& r) { r.level = 999999; }), "score below what the level pays"},
        {with([](Played& r) { r.level = 5000, r.score = 200000, r.time_played = "0.000100"; }),
         "level out of reach in time_played"},
        {with([](Played& r) { r.ship = "{}\n"; }), "bad ship"},
        {with([](Played& r) { r.ship = "{\"player\":80}\n"; }), "bad ship"},
        {with([](Played& r) { r.ship = "{\"player\":{}}"; }), "bad ship"},  // the writer's line break is missing
        {with([](Played& r) { r.ship = "{\"player\":{},\"cash\":9}\n"; }), "bad ship"},
        {with([](Played& r) { r.ship = "{\"player\":{}}\n{}\n"; }), "bad ship"},
        {with([](Played& r) { r.ship = "{\"player\":{\"a\":1,\"a\":2}}\n"; }), "bad ship"},
        {with([](Played& r) { r.ship = "{\"player\":{\"a\":\"\xC3\x28\"}}\n"; }), "bad ship"},  // not UTF-8
        {form("three", "1500", "v1.6.0"), "bad level"},
        {form("3", "1e3", "v1.6.0"), "bad score"},
        {form("3", "4294967296", "v1.6.0"), "bad score"},
        {form("3", "1500", ""), "bad version"},
        {"name=ACE&level=3&score=1500&version=v1.6.0&hash=" + hash + "&time_played=2.500000&daily=&ship={}",
         "bad daily"},
    };
    for (const auto& [text, reason] : refused) {
        std::int64_t counted = instance->server->metrics().refusals(reason);
        EXPECT_EQ(submit(text, 400).asString(), reason + "\n") << text.substr(0, 200);
        EXPECT_EQ(instance->server->metrics().refusals(reason), counted + 1) << reason;
    }
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(get("/allscores")["alltime"].size(), 0u);
    // The refusals did not spoil anything: the good body is still taken.
    submit(good);
    EXPECT_EQ(store->count(), 1);
}

TEST_P(ServerHttp, ShipTextIsStoredWhole) {
    Played run;
    run.ship = "{\"player\":{\"name\":\"A&level=9&score=99999\",\"w\":\"==&&\"}}\n";
    Json::Value reply = submit(body(run));
    EXPECT_EQ(reply["alltime"], table({entry("ACE", 3, 1500, 1)}));

    auto rows = database()->query("SELECT ship, version, time_played, address FROM runs", {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], run.ship);
    EXPECT_EQ(rows[0][1], "v1.6.0");
    EXPECT_DOUBLE_EQ(asDouble(rows[0][2]), 2.5);
    EXPECT_EQ(rows[0][3], "127.0.0.1");
}

TEST_P(ServerHttp, DailyRunsGoToTheirDaysTableOnly) {
    Played normal;
    normal.name = "NRM";
    normal.score = 100;
    submit(body(normal));

    Played daily;
    daily.score = 45000;
    daily.level = 1003;
    daily.daily = "2026-12-23";
    Json::Value reply = submit(body(daily));
    EXPECT_EQ(reply["daily"], Json::Value(Json::arrayValue)) << "a daily entry counts once its replay is verified";
    EXPECT_EQ(reply["weekly"], table({entry("NRM", 3, 100, 0)}));
    EXPECT_EQ(reply["alltime"], table({entry("NRM", 3, 100, 0)}));
    store->settleReplay(store->list({"ACE", "", 1}).at(0).id, true);
    EXPECT_EQ(get("/allscores")["daily"], table({entry("ACE", 1003, 45000, 0, 1)}));

    // Yesterday's challenge, sent late: kept, but not in today's table.
    Played late = daily;
    late.name = "OLD";
    late.daily = "2026-12-22";
    reply = submit(body(late));
    store->settleReplay(store->list({"OLD", "", 1}).at(0).id, true);
    EXPECT_EQ(reply["daily"], table({entry("ACE", 1003, 45000, 0, 1)}));
    EXPECT_EQ(store->count(), 3);

    now = kNoon + kDay;
    Json::Value tables = get("/allscores");
    EXPECT_EQ(tables["day"], "2026-12-24");
    EXPECT_EQ(tables["daily"], Json::Value(Json::arrayValue));
    EXPECT_EQ(tables["alltime"], table({entry("NRM", 3, 100, 0)}));
}

TEST_P(ServerHttp, TablesHoldTheBestHundredBestFirst) {
    const int runs = 105;
    for (int i = 0; i < runs; ++i) {
        Played run;
        run.name = "P" + std::to_string(i);
        run.score = 50000 + ((i * 37) % runs) * 10;  // every score from 50000 to 51040 once, shuffled
        submit(body(run));
        run.daily = "2026-12-23";
        run.level = 1003;
        submit(body(run));
    }
    // Daily entries count verified; like every writer, this one moves the revision so the tables follow.
    auto db = database();
    db->query("UPDATE runs SET verified = 1 WHERE daily IS NOT NULL", {});
    db->query("UPDATE meta SET value = value + 1 WHERE key = 'revision'", {});
    // The last run ranks below the hundredth: it is stored but shown, and marked, nowhere.
    Played last;
    last.score = 30;
    Json::Value reply = submit(body(last));
    EXPECT_EQ(store->count(), 2 * runs + 1);
    for (const char* name : {"weekly", "alltime", "daily"}) {
        const Json::Value& t = reply[name];
        ASSERT_EQ(t.size(), 100u) << name;
        for (Json::ArrayIndex i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i]["score"], 51040 - 10 * static_cast<int>(i)) << name << " row " << i;
            EXPECT_EQ(t[i]["c"], 0) << name << " row " << i;
        }
    }
}

TEST_P(ServerHttp, WeeklyTableKeepsTheLastSevenDays) {
    Played old_run;
    old_run.name = "OLD";
    old_run.score = 5000;
    submit(body(old_run));

    now = kNoon + 7 * kDay;  // exactly a week later: still in
    Played fresh;
    fresh.name = "NEW";
    Json::Value reply = submit(body(fresh));
    EXPECT_EQ(reply["weekly"], table({entry("OLD", 3, 5000, 0), entry("NEW", 3, 1500, 1)}));
    EXPECT_EQ(get("/allscores")["weekly"], table({entry("OLD", 3, 5000, 0), entry("NEW", 3, 1500, 0)}));

    // A second later the old run leaves the week, though nothing was written in between.
    now = kNoon + 7 * kDay + 1;
    Json::Value tables = get("/allscores");
    EXPECT_EQ(tables["weekly"], table({entry("NEW", 3, 1500, 0)}));
    EXPECT_EQ(tables["alltime"], table({entry("OLD", 3, 5000, 0), entry("NEW", 3, 1500, 0)}));
}

TEST_P(ServerHttp, NamesThatLookLikeSqlAreStoredVerbatim) {
    const std::pair<std::string, std::string> names[] = {
        {"';--", "';--"},         {"x\"y\\", "x\"y\\"}, {"Robert'); DROP TABLE runs;--", "Robert'); DROP T"},
        {"1 OR 1=1", "1 OR 1=1"}, {"%s%n", "%s%n"},
    };
    int score = 100;
    for (const auto& [sent, stored] : names) {
        Played run;
        run.name = sent;
        run.score = score--;
        submit(body(run));
    }
    Json::Value tables = get("/allscores");
    ASSERT_EQ(tables["alltime"].size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(tables["alltime"][static_cast<Json::ArrayIndex>(i)]["name"], names[i].second);
    EXPECT_EQ(store->count(), static_cast<std::int64_t>(std::size(names)));
}

TEST_P(ServerHttp, OneBodyLimitForEveryEncoding) {
    Played big;
    std::string padding(20 * 1024, 'x');  // a form far over 8 KiB is still a form
    big.ship = "{\"player\":{\"pad\":\"" + padding + "\"}}\n";
    submit(body(big));
    big.ship = "{\"player\":{\"pad\":\"" + padding + padding + "\"}}\n";
    EXPECT_EQ(submit(body(big), 400).asString(), "bad ship\n");  // 40 KiB is not a ship the game writes

    std::string over(70 * 1024, 'x');
    auto res = client->Post("/allscores", over, "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(res->body, "body too large\n");

    // A chunked body has no length to check first: it is cut off once its chunks pass the
    // limit, and the sender is told so long before it has sent what it meant to.
    int sock = connectTo(port);
    ASSERT_GE(sock, 0);
    std::string head = "POST /allscores HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    send(sock, head.data(), head.size(), MSG_NOSIGNAL);
    std::string chunk = "4000\r\n" + std::string(0x4000, 'y') + "\r\n";
    size_t sent = 0;
    while (sent < 400u * 1024 * 1024) {  // the 400 MB bomb, or until the server hangs up
        ssize_t n = send(sock, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string answer = readAll(sock);
    close(sock);
    EXPECT_LT(sent, 16u * 1024 * 1024) << "the server kept reading";
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 200);
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(get("/config")["day"], "2026-12-23");
}

TEST_P(ServerHttp, UnknownPathsAndWrongMethodsAreRefused) {
    struct Case {
        std::string method, path;
        int status;
        std::string allow;
    };
    const Case cases[] = {
        {"GET", "/scores", 404, ""},
        {"GET", "/config/", 404, ""},
        {"POST", "/nothing", 404, ""},
        {"POST", "/config", 405, "GET"},
        {"PUT", "/config", 405, "GET"},
        {"POST", "/", 405, "GET"},
        {"POST", "/healthz", 405, "GET"},
        {"DELETE", "/allscores", 405, "GET, POST"},
        {"PATCH", "/allscores", 405, "GET, POST"},
    };
    for (const Case& c : cases) {
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        req.body = "x";
        auto res = client->send(req);
        ASSERT_TRUE(res) << c.method << " " << c.path;
        EXPECT_EQ(res->status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(res->get_header_value("Allow"), c.allow) << c.method << " " << c.path;
    }
    EXPECT_EQ(store->count(), 0);
}

TEST_P(ServerHttp, BodyIsReadAsSentWhateverTheContentType) {
    // The game sets no headers; desktop curl adds the form type, which must not decode anything.
    const std::string types[] = {"", "text/plain", "application/x-www-form-urlencoded"};
    for (const std::string& type : types) {
        Played run;
        run.name = "A+B%" + std::to_string(type.size());
        auto res = client->Post("/allscores", body(run), type.c_str());
        ASSERT_TRUE(res) << type;
        EXPECT_EQ(res->status, 200) << type << ": " << res->body;
    }
    // Only what the game sends: no type, no agent, nothing but the length the protocol needs.
    Played run;
    run.name = "A+B%2";
    std::string text = body(run);
    std::string answer = rawExchange(port, "POST /allscores HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                               std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"c\":1"), std::string::npos) << answer;

    // curl asks before sending a body over 1 KiB, and waits a second for an answer that never comes.
    run.name = "CURL";
    text = body(run);
    int sock = connectTo(port);
    ASSERT_GE(sock, 0);
    std::string head = "POST /allscores HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: " +
                       std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n";
    send(sock, head.data(), head.size(), MSG_NOSIGNAL);
    timeval limit{0, 500000};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char go_on[64] = {};
    ssize_t got = recv(sock, go_on, sizeof go_on - 1, 0);
    EXPECT_EQ(std::string(go_on, got > 0 ? static_cast<size_t>(got) : 0), "HTTP/1.1 100 Continue\r\n\r\n");
    send(sock, text.data(), text.size(), MSG_NOSIGNAL);
    answer = readAll(sock);
    close(sock);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;

    Json::Value tables = get("/allscores");
    ASSERT_EQ(tables["alltime"].size(), std::size(types) + 2);
    EXPECT_EQ(tables["alltime"][0u]["name"], "A+B%0");
}

TEST_P(ServerHttp, GarbageOnTheWireDoesNotStopTheServer) {
    const std::string junk[] = {
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",  // a TLS hello
        "GET\r\n\r\n",
        "POST /allscores HTTP/1.1\r\nContent-Length: -5\r\n\r\nname=",
        "POST /allscores HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "GET /allscores HTTP/1.1\r\n" + std::string(20000, 'H') + ": x\r\n\r\n",
        "POST /allscores HTTP/1.1\r\nContent-Length: 100\r\n\r\nname=ACE",  // hangs up early
        "POST /allscores HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
    };
    for (const std::string& text : junk) rawExchange(port, text, true);
    EXPECT_EQ(rawExchange(port, "GET\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(rawExchange(port, junk[4]).rfind("HTTP/1.1 431", 0), 0u);
    EXPECT_EQ(get("/config")["day"], "2026-12-23");
    EXPECT_EQ(store->count(), 0);
}

TEST_P(ServerHttp, ConcurrentSubmissionsAreAllStored) {
    const int threads = 4, each = 10;
    std::atomic<int> accepted{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&, t] {
            httplib::Client own("127.0.0.1", port);
            for (int i = 0; i < each; ++i) {
                Played run;
                run.name = "T" + std::to_string(t);
                run.score = 100 + t * 100 + i;
                auto res = own.Post("/allscores", body(run), "text/plain");
                if (res && res->status == 200) ++accepted;
            }
        });
    }
    for (std::thread& sender : senders) sender.join();
    EXPECT_EQ(accepted, threads * each);
    EXPECT_EQ(store->count(), threads * each);
    EXPECT_EQ(get("/allscores")["alltime"].size(), static_cast<Json::ArrayIndex>(threads * each));
}

TEST_P(ServerHttp, ABrokenDatabaseGivesServerErrorsNotACrash) {
    database()->query("DROP TABLE runs", {});

    auto res = client->Get("/allscores");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    res = client->Post("/allscores", body(Played{}), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(get("/config")["day"], "2026-12-23");  // what needs no database still works
}

TEST_P(ServerHttp, RunsSurviveARestart) {
    submit(body(Played{}));
    shutdown();
    start();
    EXPECT_EQ(get("/allscores")["alltime"], table({entry("ACE", 3, 1500, 0)}));
}

TEST_P(ServerHttp, TheGamesOwnSubmissionsAreAcceptedAndShowAsTheRequestersRows) {
    Json::Value ship(Json::objectValue);
    ship["player"]["design"] = "a&b=c";  // the ship's texts may hold the form's separators
    ship["player"]["hp"] = 80;
    RunReport run;
    run.name = "ACE";
    run.level = 3;
    run.score = 1500;
    run.version = "v1.6.0";
    run.time_played = 2.5f;
    run.ship = Json::FastWriter().write(ship);
    Json::Value reply = submit(score_submission::body(run));

    RunReport daily = run;
    daily.level = 1004;
    daily.score = 75000;
    daily.daily = true;
    daily.day = "2026-12-23";
    reply = submit(score_submission::body(daily));
    EXPECT_EQ(reply["daily"].size(), 0u) << "a daily entry counts once its replay is verified";
    store->settleReplay(store->list({"ACE", "", 1}).at(0).id, true);

    // What the game's score screen makes of the replies.
    std::string rows;
    float scroll = 0;
    online_scores::append_rows(reply["alltime"], false, Score{"ACE", 1500, 3}, rows, scroll);
    EXPECT_EQ(rows.rfind("001    ACE  0003  0000001500\n\n", 0), 0u) << rows.substr(0, 120);
    rows.clear();
    online_scores::append_rows(get("/allscores")["daily"], true, Score{"ACE", 7000, 1004}, rows, scroll);
    EXPECT_EQ(rows.rfind("001    ACE  1004  0000075000" + score_rows::kVerified + "\n\n", 0), 0u)
        << rows.substr(0, 120);
}

TEST_P(ServerHttp, AnotherInstancesSubmitsAndTheOperatorsChangesShowAtOnce) {
    // Both instances have read (and cached) the empty tables.
    Instance other(target, settings, now);
    EXPECT_EQ(get("/allscores")["alltime"].size(), 0u);
    EXPECT_EQ(get("/allscores", other.client.get())["alltime"].size(), 0u);
    // A change committed elsewhere reaches a SQLite instance's next read; a PostgreSQL instance
    // hears of it by a notification, which may be a moment behind the commit's answer.
    bool notified = std::string(GetParam()) == "postgresql";
    auto alltime = [&](httplib::Client* via, const Json::Value& expected) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        Json::Value seen = get("/allscores", via)["alltime"];
        while (notified && seen != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            seen = get("/allscores", via)["alltime"];
        }
        return seen;
    };

    Played run;
    submit(body(run), 200, other.client.get());
    EXPECT_EQ(alltime(client, table({entry("ACE", 3, 1500, 0)})), table({entry("ACE", 3, 1500, 0)}));
    run.name = "BOB";
    run.score = 900;
    submit(body(run));
    Json::Value both = table({entry("ACE", 3, 1500, 0), entry("BOB", 3, 900, 0)});
    EXPECT_EQ(alltime(other.client.get(), both), both);

    // An operator's command is a third connection; both instances follow it.
    std::string error;
    auto operator_store = ScoreStore::open(target, &error);
    ASSERT_TRUE(operator_store) << error;
    auto listed = operator_store->list({"ACE", "", 10});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].address, "127.0.0.1");
    ASSERT_TRUE(operator_store->setHidden(listed[0].id, true));
    for (httplib::Client* via : {client, other.client.get()})
        EXPECT_EQ(alltime(via, table({entry("BOB", 3, 900, 0)})), table({entry("BOB", 3, 900, 0)}));
    ASSERT_TRUE(operator_store->setHidden(listed[0].id, false));
    EXPECT_EQ(alltime(client, both), both);
    ASSERT_TRUE(operator_store->remove(listed[0].id));
    EXPECT_FALSE(operator_store->remove(listed[0].id));
    EXPECT_EQ(alltime(other.client.get(), table({entry("BOB", 3, 900, 0)})), table({entry("BOB", 3, 900, 0)}));
}

TEST_P(ServerHttp, BannedNamesAndAddressesAreRefusedAndHidden) {
    Played run;
    run.name = "CHEAT";
    submit(body(run));
    store->ban({"name", "CHEAT"});
    EXPECT_EQ(get("/allscores")["alltime"].size(), 0u);
    run.score = 1600;
    EXPECT_EQ(submit(body(run), 403).asString(), "banned\n");

    run.name = "ACE";
    submit(body(run));
    store->ban({"address", "127.0.0.1"});
    EXPECT_EQ(get("/allscores")["alltime"].size(), 0u);
    run.score = 1700;
    EXPECT_EQ(submit(body(run), 403).asString(), "banned\n");
    EXPECT_EQ(store->bans().size(), 2u);

    EXPECT_TRUE(store->unban({"address", "127.0.0.1"}));
    EXPECT_FALSE(store->unban({"address", "127.0.0.1"}));
    submit(body(run));
    EXPECT_EQ(store->count(), 3);
}

TEST_P(ServerHttp, PruneKeepsEveryTablesTopHundredAndTheRecentRuns) {
    // 120 old normal runs, 110 old daily runs of one day, 3 recent runs.
    for (int i = 0; i < 120; ++i) {
        Played run;
        run.name = "N" + std::to_string(i);
        run.score = 100 + i;
        submit(body(run));
    }
    for (int i = 0; i < 110; ++i) {
        Played run;
        run.name = "D" + std::to_string(i);
        run.score = 50000 + i;
        run.level = 1001;
        run.daily = "2026-12-23";
        submit(body(run));
    }
    now = kNoon + 40 * kDay;
    for (int i = 0; i < 3; ++i) {
        Played run;
        run.name = "R" + std::to_string(i);
        run.score = 100 + i;
        submit(body(run));
    }
    Json::Value before = get("/allscores");
    EXPECT_EQ(store->prune(now - 30 * kDay, 100), 20 + 10);
    EXPECT_EQ(store->count(), 100 + 100 + 3);
    EXPECT_EQ(get("/allscores"), before);
    auto rows = database()->query("SELECT COUNT(*) FROM runs WHERE daily = '2026-12-23'", {});
    EXPECT_EQ(asInt(rows[0][0]), 100);
}

TEST_P(ServerHttp, RateLimitsAnswerTooManyRequestsWithRetryAfter) {
    shutdown();
    settings.submit_rate = 0.01;
    settings.submit_burst = 2;
    settings.read_rate = 0.5;
    settings.read_burst = 3;
    start();
    for (int i = 0; i < 2; ++i) {
        Played run;
        run.score = 100 + i;
        submit(body(run));
    }
    Played third;
    auto res = client->Post("/allscores", body(third), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    EXPECT_EQ(res->body, "too many requests\n");
    EXPECT_EQ(res->get_header_value("Retry-After"), "100");
    EXPECT_EQ(store->count(), 2);

    // Another address has its own bucket.
    int sock = connectTo(port, "127.0.0.2");
    ASSERT_GE(sock, 0);
    std::string text = body(third);
    std::string request =
        "POST /allscores HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(text.size()) +
        "\r\n\r\n" + text;
    send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    EXPECT_EQ(readAll(sock).rfind("HTTP/1.1 200", 0), 0u);
    close(sock);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(client->Get("/config")->status, 200);
    res = client->Get("/allscores");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    EXPECT_EQ(res->get_header_value("Retry-After"), "2");
    EXPECT_EQ(client->Get("/healthz")->status, 200);  // monitoring is never limited
}

TEST_P(ServerHttp, HealthMetricsAndTheLeaderboardPage) {
    auto res = client->Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "ok\n");
    Played run;
    run.name = "<b>&";
    submit(body(run));
    submit("name=&level=1", 400);

    res = client->Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(res->body.find("<td class=\"name\">&lt;b&gt;&amp;</td>"), std::string::npos) << res->body;
    EXPECT_EQ(res->body.find("<b>&"), std::string::npos);
    EXPECT_NE(res->body.find("Daily challenge 2026-12-23"), std::string::npos);
    for (const char* tab : {">Weekly<", ">All time<", ">Daily<"}) EXPECT_NE(res->body.find(tab), std::string::npos);

    res = client->Get("/metrics");
    ASSERT_TRUE(res);
    const std::string& m = res->body;
    for (const char* line : {"halcyra_requests_total{path=\"/healthz\",status=\"200\"} 1\n",
                             "halcyra_requests_total{path=\"/allscores\",status=\"200\"} 1\n",
                             "halcyra_requests_total{path=\"/allscores\",status=\"400\"} 1\n",
                             "halcyra_refusals_total{reason=\"missing_fields\"} 1\n",
                             "halcyra_request_seconds_count 4\n", "# TYPE halcyra_request_seconds histogram\n"})
        EXPECT_NE(m.find(line), std::string::npos) << line << " in\n" << m;
    auto open = m.find("\nhalcyra_open_connections ");
    ASSERT_NE(open, std::string::npos);
    EXPECT_GE(std::stoll(m.substr(open + 26)), 1);  // this one, and maybe the last one still closing
    auto size = m.find("\nhalcyra_database_bytes ");
    ASSERT_NE(size, std::string::npos);
    EXPECT_GT(std::stoll(m.substr(size + 24)), 0);
}

}  // namespace

namespace {

// Opens `count` connections spread over the loopback addresses from 127.0.0.`first` on, `per_address` each.
std::vector<int> openFromManyAddresses(int port, int count, int per_address, int first = 10) {
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        std::string from = "127.0.0." + std::to_string(first + i / per_address);
        int sock = connectTo(port, from.c_str());
        if (sock >= 0) sockets.push_back(sock);
    }
    return sockets;
}

}  // namespace

TEST_P(ServerHttp, SlowAndIdleClientsDoNotStallOthers) {
    shutdown();
    settings.front.read_timeout = std::chrono::milliseconds(3000);
    settings.front.idle_timeout = std::chrono::milliseconds(3000);
    start();
    // 300 clients trickle a request one header byte at a time, 100 more connect and say nothing.
    std::vector<int> trickling = openFromManyAddresses(port, 300, 50);
    std::vector<int> idle = openFromManyAddresses(port, 100, 50, 20);
    ASSERT_EQ(trickling.size(), 300u);
    ASSERT_EQ(idle.size(), 100u);
    const std::string request = "GET /allscores HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    std::vector<double> latencies;
    auto start_time = std::chrono::steady_clock::now();
    for (size_t round = 0; std::chrono::steady_clock::now() - start_time < std::chrono::milliseconds(2000); ++round) {
        char next = round < request.size() ? request[round] : 'a';  // a header that never ends
        for (int sock : trickling) send(sock, &next, 1, MSG_NOSIGNAL);
        for (int i = 0; i < 10; ++i) {
            auto before = std::chrono::steady_clock::now();
            auto res = client->Get("/config");
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 200);
            latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    double p99 = latencies[latencies.size() * 99 / 100];
#ifdef __SANITIZE_ADDRESS__
    const double limit = 1.0;  // everything runs several times slower under the sanitizers
#else
    const double limit = 0.1;
#endif
    EXPECT_LT(p99, limit) << latencies.size() << " requests";

    // Past the read timeout the server has hung up on every one of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int closed = 0;
    for (int sock : trickling) closed += readAll(sock, 3).find("HTTP/1.1 2") == std::string::npos;
    for (int sock : idle) closed += readAll(sock, 3).empty();
    for (int sock : trickling) close(sock);
    for (int sock : idle) close(sock);
    EXPECT_EQ(closed, 400);
    EXPECT_GE(instance->server->metrics().refusals("timeout"), 400);
}

TEST_P(ServerHttp, ConnectionsFromOneAddressAreCapped) {
    shutdown();
    settings.front.per_address = 4;
    start();
    std::vector<int> held = openFromManyAddresses(port, 4, 4);
    ASSERT_EQ(held.size(), 4u);
    int extra = connectTo(port, "127.0.0.10");
    ASSERT_GE(extra, 0);
    std::string answer = readAll(extra);
    close(extra);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("too many connections"), std::string::npos);
    EXPECT_EQ(get("/config")["day"], "2026-12-23");  // other addresses go on
    for (int sock : held) close(sock);
}

// A run's replay on either database: one waiting to be checked when the server stopped is
// re-played after the restart and kept for download; its key is the only way in, and the same
// recording cannot earn a second entry.
TEST_P(ServerHttp, AWaitingReplayIsCheckedAfterARestartAndKeptForDownload) {
    static const replay::Replay run = [] {
        support::RecordedRunSetup setup;
        setup.clock = 42;
        setup.frames = 8000;
        return support::record_bot_run(setup);
    }();
    ASSERT_EQ(run.result.reason, replay::EndReason::GameOver);
    const std::string bytes = replay::encode(run);
    unsigned char sha[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sha);
    std::string digest;  // as the server names a recording
    for (unsigned char b : sha) digest += string_format("%02x", b);
    Submission claim;
    claim.name = run.start.player_name;
    claim.level = run.result.wave_id;
    claim.score = run.result.score;
    claim.version = "v1.6.0";
    claim.time_played = run.result.time_played;
    claim.ship = "{\"player\":{}}\n";
    std::int64_t id = store->addAll({NewRun{claim, "127.0.0.1", "body-digest", "key-hash"}}, now, now).at(0).id;
    ReplayClaim taken;
    EXPECT_EQ(store->takeReplay(id, "other-hash", digest, toBase64(bytes), &taken), ReplayTake::WrongKey);
    ASSERT_EQ(store->takeReplay(id, "key-hash", digest, toBase64(bytes), &taken), ReplayTake::Taken);
    EXPECT_EQ(taken.score, claim.score);
    EXPECT_EQ(store->takeReplay(id, "key-hash", digest, toBase64(bytes), &taken), ReplayTake::AlreadySent);

    shutdown();
    settings.verify.program = HALCYRA_SERVER_EXE;
    settings.verify.data_dirs = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
    settings.verify_workers = 1;
    start();
    auto state = [&] { return store->list({claim.name, "", 1}).at(0).replay; };
    for (int i = 0; i < 3000 && state() == ReplayState::Checking; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(state(), ReplayState::Verified);
    auto file = client->Get("/replays/" + std::to_string(id));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, bytes);
    EXPECT_EQ(get("/allscores")["alltime"], table({entry(claim.name, claim.level, claim.score, 0, 1)}));

    // Another form for the same run gets a key of its own; the recording is already spent.
    Played again;
    again.name = claim.name;
    again.level = claim.level;
    again.score = claim.score;
    again.time_played = string_format("%f", claim.time_played);
    Json::Value reply = submit(body(again));
    std::string path = "/replays/" + std::to_string(reply["replay"]["id"].asInt64());
    ASSERT_EQ(reply["replay"]["key"].asString().size(), 32u);
    EXPECT_EQ(client->Post(path + "?key=" + std::string(32, '0'), bytes, "application/octet-stream")->status, 403);
    EXPECT_EQ(client->Post(path, bytes, "application/octet-stream")->status, 403);
    EXPECT_EQ(
        client->Post(path + "?key=" + reply["replay"]["key"].asString(), bytes, "application/octet-stream")->status,
        409);
    EXPECT_EQ(client->Get(path)->status, 404) << "only a verified replay is given out";
}
