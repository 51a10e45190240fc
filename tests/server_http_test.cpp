// The score server over a real HTTP exchange on 127.0.0.1: a server on a free port in a
// thread, a real SQLite file in a temp dir, and cpp-httplib's client for the game.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "meta/MD5.h"
#include "meta/OnlineScores.h"
#include "meta/ScoreSubmission.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "server/Submission.h"
#include "support/TempDir.h"

using namespace server;

namespace {

constexpr std::int64_t kNoon = 1798027200;  // 2026-12-23 12:00:00 UTC
constexpr std::int64_t kDay = 24 * 60 * 60;

struct Played {
    std::string name = "ACE";
    int level = 3;
    int score = 1500;
    std::string time_played = "2.500000";
    std::string daily;  // empty: a normal run
    std::string ship = "{\"player\":{\"hp\":80}}\n";
};

// The body the game posts for `run`, with the digest it computes.
std::string body(const Played& run) {
    std::string level = std::to_string(run.level), score = std::to_string(run.score);
    std::string hash = md5(checkText(run.name, level, score, "v1.6.0", run.time_played, run.daily));
    std::string text = "name=" + run.name + "&level=" + level + "&score=" + score + "&version=v1.6.0&hash=" + hash +
                       "&time_played=" + run.time_played;
    if (!run.daily.empty()) text += "&daily=" + run.daily;
    return text + "&ship=" + run.ship;
}

Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(reader, in, &value, &errors)) << errors << " in " << text;
    return value;
}

Json::Value entry(const std::string& name, int level, int score, int c) {
    Json::Value e(Json::objectValue);
    e["name"] = name;
    e["level"] = level;
    e["score"] = score;
    e["c"] = c;
    return e;
}

Json::Value table(std::initializer_list<Json::Value> entries) {
    Json::Value t(Json::arrayValue);
    for (const Json::Value& e : entries) t.append(e);
    return t;
}

// Sends `request` as raw bytes and returns everything the server answers before it closes;
// with `hang_up`, closes at once instead of reading.
std::string rawExchange(int port, const std::string& request, bool hang_up = false) {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        send(sock, request.data(), request.size(), MSG_NOSIGNAL);
        timeval limit{3, 0};
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[4096];
        if (!hang_up)
            for (ssize_t got; (got = recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    }
    close(sock);
    return answer;
}

class ServerHttp : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { shutdown(); }

    void start() {
        std::string error;
        store = ScoreStore::open(dir.file("scores.sqlite"), &error);
        ASSERT_TRUE(store) << error;
        settings.log_requests = false;
        server = std::make_unique<ScoreServer>(*store, settings, [this] { return now.load(); });
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { EXPECT_TRUE(server->run()); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }

    void shutdown() {
        client.reset();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        server.reset();
        store.reset();
    }

    Json::Value get(const std::string& path) {
        auto res = client->Get(path.c_str());
        EXPECT_TRUE(res) << path;
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        return parse(res->body);
    }

    // Posts as the game does; the reply parsed when the status is `expected` 200.
    Json::Value submit(const std::string& text, int expected = 200) {
        auto res = client->Post("/allscores", text, "text/plain");
        EXPECT_TRUE(res);
        if (!res) return {};
        EXPECT_EQ(res->status, expected) << text.substr(0, 200) << " -> " << res->body;
        return expected == 200 ? parse(res->body) : Json::Value();
    }

    support::TempDir dir;
    ServerSettings settings;
    std::atomic<std::int64_t> now{kNoon};
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<ScoreServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ServerHttp, ConfigTellsAdvertisingTheUtcDayAndTheMessage) {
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

TEST_F(ServerHttp, SubmittedRunIsMarkedInItsReplyAndPlainInLaterTables) {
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
    EXPECT_EQ(tables["daily"], Json::Value(Json::arrayValue));
    EXPECT_EQ(tables["day"], "2026-12-23");

    // A second, identical run: only the new one is the requester's, and it ranks after the first.
    reply = submit(game_body);
    EXPECT_EQ(reply["alltime"], table({entry("ACE", 3, 1500, 0), entry("ACE", 3, 1500, 1)}));
}

TEST_F(ServerHttp, RefusedSubmissionsStoreNothing) {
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
    const std::string refused[] = {
        replaced(hash, std::string(hash).replace(0, 1, hash[0] == '0' ? "1" : "0")),  // wrong digest
        replaced("score=1500", "score=9999"),  // digest of another score
        replaced("&time_played=2.500000", "&time_played=2.5"),  // digest of another time text
        replaced("&hash=" + hash, ""),
        replaced("&hash=" + hash, "&hash=" + hash.substr(0, 31)),
        replaced("&ship=", "&shop="),
        good.substr(0, good.find("&ship=")),
        "",
        "ship={}",
        "name=ACE&level=3",
        "score=1500&name=ACE&level=3&version=v1.6.0&hash=" + hash + "&time_played=2.500000&ship={}",
        with([](Played& r) { r.name = ""; }),
        with([](Played& r) { r.name = "A\nB"; }),
        with([](Played& r) { r.name = "A\xC5Z"; }),  // not UTF-8: Latin-1
        with([](Played& r) { r.name = "AB\xE2\x82"; }),  // a cut sequence
        with([](Played& r) { r.time_played = "2,500000"; }),
        with([](Played& r) { r.time_played = "inf"; }),
        with([](Played& r) { r.time_played = "-1.000000"; }),
        with([](Played& r) { r.daily = "tomorrow"; }),
        "name=ACE&level=three&score=1500&version=v1.6.0&hash=" +
            md5(checkText("ACE", "three", "1500", "v1.6.0", "2.500000", "")) + "&time_played=2.500000&ship={}",
        "name=ACE&level=3&score=1e3&version=v1.6.0&hash=" +
            md5(checkText("ACE", "3", "1e3", "v1.6.0", "2.500000", "")) + "&time_played=2.500000&ship={}",
        "name=ACE&level=3&score=4294967296&version=v1.6.0&hash=" +
            md5(checkText("ACE", "3", "4294967296", "v1.6.0", "2.500000", "")) + "&time_played=2.500000&ship={}",
        "name=ACE&level=3&score=1500&version=&hash=" + md5(checkText("ACE", "3", "1500", "", "2.500000", "")) +
            "&time_played=2.500000&ship={}",
        "name=ACE&level=3&score=1500&version=v1.6.0&hash=" + hash + "&time_played=2.500000&daily=&ship={}",
        std::string(100, '&'),
        with([](Played& r) { r.name = std::string("A\0B", 3); }),
        replaced("&ship=", "&daily=2026-12-23&ship="),  // the digest must cover the day too
    };
    for (const std::string& text : refused) submit(text, 400);
    EXPECT_EQ(store->count(), 0);
    Json::Value tables = get("/allscores");
    EXPECT_EQ(tables["alltime"].size(), 0u);
    // The refusals did not spoil anything: the good body is still taken.
    submit(good);
    EXPECT_EQ(store->count(), 1);
}

TEST_F(ServerHttp, ShipTextIsStoredWhole) {
    Played run;
    run.ship = "{\"player\":{\"name\":\"A&level=9&score=99999\",\"w\":\"==&&\"}}\n";
    Json::Value reply = submit(body(run));
    EXPECT_EQ(reply["alltime"], table({entry("ACE", 3, 1500, 1)}));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.file("scores.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ship, version, time_played FROM runs", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), run.ship);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)), "v1.6.0");
    EXPECT_DOUBLE_EQ(sqlite3_column_double(query, 2), 2.5);
    sqlite3_finalize(query);
    sqlite3_close(db);
}

TEST_F(ServerHttp, DailyRunsGoToTheirDaysTableOnly) {
    Played normal;
    normal.name = "NRM";
    normal.score = 100;
    submit(body(normal));

    Played daily;
    daily.score = 2000;
    daily.level = 1003;
    daily.daily = "2026-12-23";
    Json::Value reply = submit(body(daily));
    EXPECT_EQ(reply["daily"], table({entry("ACE", 1003, 2000, 1)}));
    EXPECT_EQ(reply["weekly"], table({entry("NRM", 3, 100, 0)}));
    EXPECT_EQ(reply["alltime"], table({entry("NRM", 3, 100, 0)}));

    // Yesterday's challenge, sent late: kept, but not in today's table.
    Played late = daily;
    late.name = "OLD";
    late.daily = "2026-12-22";
    reply = submit(body(late));
    EXPECT_EQ(reply["daily"], table({entry("ACE", 1003, 2000, 0)}));
    EXPECT_EQ(store->count(), 3);

    Played early = daily;
    early.daily = "2026-12-24";
    submit(body(early), 400);
    EXPECT_EQ(store->count(), 3);

    now = kNoon + kDay;
    Json::Value tables = get("/allscores");
    EXPECT_EQ(tables["day"], "2026-12-24");
    EXPECT_EQ(tables["daily"], Json::Value(Json::arrayValue));
    EXPECT_EQ(tables["alltime"], table({entry("NRM", 3, 100, 0)}));
}

TEST_F(ServerHttp, TablesHoldTheBestHundredBestFirst) {
    const int runs = 105;
    for (int i = 0; i < runs; ++i) {
        Played run;
        run.name = "P" + std::to_string(i);
        run.score = ((i * 37) % runs) * 10;  // every score from 0 to 1040 once, shuffled
        submit(body(run));
        run.daily = "2026-12-23";
        submit(body(run));
    }
    // The last run ranks below the hundredth: it is stored but shown, and marked, nowhere.
    Played last;
    last.score = 0;
    Json::Value reply = submit(body(last));
    EXPECT_EQ(store->count(), 2 * runs + 1);
    for (const char* name : {"weekly", "alltime", "daily"}) {
        const Json::Value& t = reply[name];
        ASSERT_EQ(t.size(), 100u) << name;
        for (Json::ArrayIndex i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i]["score"], 1040 - 10 * static_cast<int>(i)) << name << " row " << i;
            EXPECT_EQ(t[i]["c"], 0) << name << " row " << i;
        }
    }
}

TEST_F(ServerHttp, WeeklyTableKeepsTheLastSevenDays) {
    Played old_run;
    old_run.name = "OLD";
    old_run.score = 5000;
    submit(body(old_run));

    now = kNoon + 7 * kDay;  // exactly a week later: still in
    Played fresh;
    fresh.name = "NEW";
    Json::Value reply = submit(body(fresh));
    EXPECT_EQ(reply["weekly"], table({entry("OLD", 3, 5000, 0), entry("NEW", 3, 1500, 1)}));

    now = kNoon + 7 * kDay + 1;
    Json::Value tables = get("/allscores");
    EXPECT_EQ(tables["weekly"], table({entry("NEW", 3, 1500, 0)}));
    EXPECT_EQ(tables["alltime"], table({entry("OLD", 3, 5000, 0), entry("NEW", 3, 1500, 0)}));
}

TEST_F(ServerHttp, NamesThatLookLikeSqlAreStoredVerbatim) {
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

TEST_F(ServerHttp, BodiesOverTheLimitAreRefusedAndTheServerGoesOn) {
    Played big;
    std::string padding(60 * 1024, 'x');
    big.ship = "{\"player\":{\"pad\":\"" + padding + "\"}}\n";  // a large ship still fits
    submit(body(big));

    big.ship = "{\"pad\":\"" + padding + padding + "\"}";
    auto res = client->Post("/allscores", body(big), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(get("/config")["day"], "2026-12-23");
}

TEST_F(ServerHttp, UnknownPathsAndWrongMethodsAreRefused) {
    struct Case {
        std::string method, path;
        int status;
        std::string allow;
    };
    const Case cases[] = {
        {"GET", "/", 404, ""},
        {"GET", "/scores", 404, ""},
        {"GET", "/config/", 404, ""},
        {"POST", "/nothing", 404, ""},
        {"POST", "/config", 405, "GET"},
        {"PUT", "/config", 405, "GET"},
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

TEST_F(ServerHttp, BodyIsReadAsSentWhateverTheContentType) {
    // The game sets no headers; desktop curl adds the form type, which must not decode anything.
    const std::string types[] = {"", "text/plain", "application/x-www-form-urlencoded"};
    Played run;
    run.name = "A+B%2";
    for (const std::string& type : types) {
        auto res = client->Post("/allscores", body(run), type.c_str());
        ASSERT_TRUE(res) << type;
        EXPECT_EQ(res->status, 200) << type << ": " << res->body;
    }
    // Only what the game sends: no type, no agent, nothing but the length the protocol needs.
    std::string text = body(run);
    std::string answer = rawExchange(port, "POST /allscores HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                               std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"c\":1"), std::string::npos) << answer;

    Json::Value tables = get("/allscores");
    ASSERT_EQ(tables["alltime"].size(), std::size(types) + 1);
    EXPECT_EQ(tables["alltime"][0u]["name"], "A+B%2");
}

TEST_F(ServerHttp, GarbageOnTheWireDoesNotStopTheServer) {
    const std::string junk[] = {
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",  // a TLS hello
        "GET\r\n\r\n",
        "POST /allscores HTTP/1.1\r\nContent-Length: -5\r\n\r\nname=",
        "POST /allscores HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "GET /allscores HTTP/1.1\r\n" + std::string(20000, 'H') + ": x\r\n\r\n",
        "POST /allscores HTTP/1.1\r\nContent-Length: 100\r\n\r\nname=ACE",  // hangs up early
    };
    for (const std::string& text : junk) rawExchange(port, text, true);
    EXPECT_EQ(get("/config")["day"], "2026-12-23");
    EXPECT_EQ(store->count(), 0);
}

TEST_F(ServerHttp, ConcurrentSubmissionsAreAllStored) {
    const int threads = 4, each = 10;
    std::atomic<int> accepted{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&, t] {
            httplib::Client own("127.0.0.1", port);
            for (int i = 0; i < each; ++i) {
                Played run;
                run.name = "T" + std::to_string(t);
                run.score = t * 100 + i;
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

TEST_F(ServerHttp, ABrokenDatabaseGivesServerErrorsNotACrash) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("scores.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE runs", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto res = client->Get("/allscores");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    res = client->Post("/allscores", body(Played{}), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(get("/config")["day"], "2026-12-23");  // what needs no database still works
}

TEST_F(ServerHttp, RunsSurviveARestart) {
    submit(body(Played{}));
    shutdown();
    start();
    EXPECT_EQ(get("/allscores")["alltime"], table({entry("ACE", 3, 1500, 0)}));
}

TEST_F(ServerHttp, TheGamesOwnSubmissionsAreAcceptedAndShowAsTheRequestersRows) {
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
    daily.score = 7000;
    daily.daily = true;
    daily.day = "2026-12-23";
    reply = submit(score_submission::body(daily));

    // What the game's score screen makes of the reply.
    std::string rows;
    float scroll = 0;
    online_scores::append_rows(reply["alltime"], false, Score{"ACE", 1500, 3}, rows, scroll);
    EXPECT_EQ(rows.rfind("001    ACE  0003  0000001500\n\n", 0), 0u) << rows.substr(0, 120);
    rows.clear();
    online_scores::append_rows(reply["daily"], false, Score{"ACE", 7000, 1004}, rows, scroll);
    EXPECT_EQ(rows.rfind("***    ACE  1004  0000007000\n\n", 0), 0u) << rows.substr(0, 120);
    EXPECT_FLOAT_EQ(scroll, 1.0f);
}

}  // namespace
