// Submitted runs re-played by the real halcyra-server on 127.0.0.1: a run the headless game
// plays and submits becomes verified; tampered replays and forged forms never do.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <thread>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Clock.h"
#include "engine/Platform.h"
#include "main/SimBot.h"
#include "meta/ScoreRows.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"
#include "server/DayKey.h"
#include "server/ReplayCheck.h"
#include "server/ScoreServer.h"
#include "server_fixture.h"
#include "support/LoopbackTransport.h"
#include "support/RecordedRun.h"
#include "support/ServerProgram.h"
#include "support/Session.h"
#include "support/TempDir.h"
#include "world/Level.h"
#include "world/WorldDigest.h"

namespace {

const std::vector<std::string> kGameData = {"--game-data", HALCYRA_SOURCE_ROOT "/assets", "--game-data",
                                            HALCYRA_SOURCE_ROOT};

// A server that checks replays, with limits a test does not meet.
std::vector<std::string> serverArgs(const support::TempDir& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--port",         "0",    "--db",        dir.file("scores.sqlite"),
                                     "--submit-burst", "1000", "--read-rate", "0",
                                     "--first-day",    "2020-01-01"};
    args.insert(args.end(), kGameData.begin(), kGameData.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string minutes(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The form the game would send for `run`.
server_test::Played claimOf(const replay::Replay& run, const std::string& daily = "") {
    server_test::Played played;
    played.name = run.start.player_name;
    played.level = run.result.wave_id;
    played.score = run.result.score;
    played.time_played = minutes(run.result.time_played);
    played.daily = daily;
    return played;
}

support::RecordedRunSetup runOf(int64_t clock, long long frames, const char* day = nullptr) {
    support::RecordedRunSetup setup;
    setup.clock = clock;
    setup.frames = frames;
    setup.day = day;
    return setup;
}

struct Ticket {
    std::int64_t id = 0;
    std::string key;
};

Ticket submit(httplib::Client& client, const server_test::Played& played) {
    auto res = client.Post("/allscores", server_test::body(played), "application/x-www-form-urlencoded");
    if (!res || res->status != 200) return {};
    Json::Value reply = server_test::parse(res->body);
    return {reply["replay"]["id"].asInt64(), reply["replay"]["key"].asString()};
}

int sendReplay(httplib::Client& client, const Ticket& ticket, const std::string& bytes) {
    auto res = client.Post("/replays/" + std::to_string(ticket.id) + "?key=" + ticket.key, bytes,
                           "application/octet-stream");
    return res ? res->status : 0;
}

// The verdict line the server logs for run `id`: "verified" or "rejected", and its detail.
std::pair<std::string, std::string> verdictOf(support::ServerProgram& program, std::int64_t id) {
    std::smatch line = program.waitFor(
        std::regex(" replay=" + std::to_string(id) + " name=\"[^\"]*\" (verified|rejected) detail=\"([^\"]*)\""), 60);
    if (line.empty()) return {"", ""};
    return {line[1], line[2]};
}

// The row of run `name` with `score` in a table of a GET /allscores reply, or null.
Json::Value rowOf(httplib::Client& client, const char* table, const std::string& name, int score) {
    auto res = client.Get("/allscores");
    if (!res) return Json::Value();
    Json::Value tables = server_test::parse(res->body);
    for (const Json::Value& row : tables[table])
        if (row["name"].asString() == name && row["score"].asInt() == score) return row;
    return Json::Value();
}

}  // namespace

// The whole way a player's run takes: played and recorded headless, submitted by the game, its
// replay sent after the form, re-played by the server, marked on the game's tables and the page,
// and downloadable as the very file the game recorded.
TEST(ServerReplays, AGamePlayedHeadlessIsVerifiedMarkedAndDownloadable) {
    support::TempDir dir;
    support::ServerProgram program(serverArgs(dir));
    int port = support::listeningPort(program);
    ASSERT_GT(port, 0) << program.errors();

    long long frame = 0;
    engine::setWallClock([&] { return static_cast<int64_t>(42 + frame / 60); });  // a seed whose run ends soon
    {
        support::Session session;
        engine::http().setTransport(std::make_shared<support::LoopbackTransport>(port));
        engine::http().setBaseUrl("http://127.0.0.1:" + std::to_string(port));
        session.platform.settings->setString("name", "ACE");
        GameApplication app;
        ASSERT_TRUE(session.launch(app));
        LevelNode& node = *app.node();
        replay::Replay kept;
        node.recorder = std::make_shared<replay::Recorder>([&](const replay::Replay& r) {
            kept = r;
            return std::string("kept");
        });
        auto step = [&] {
            session.frames(1);
            ++frame;
        };
        for (int i = 0; i < 2000 && !node.menu.config_received; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step();
        }
        ASSERT_TRUE(node.menu.config_received) << session.printed();
        session.tap(240, 445);  // NEW GAME
        session.tap(240, 48);  // the quick help's Continue
        ASSERT_EQ(node.state(), STATE_PLAYING);
        SimBot bot(node);
        while (frame < 20000 && node.state() != STATE_GAME_OVER) {
            bot.act();
            step();
        }
        bot.release();
        ASSERT_EQ(node.state(), STATE_GAME_OVER) << "the bot's run should end within 20000 frames";
        for (int i = 0; i < 2000 && session.printed().find("Replay sent: ") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step();
        }
        ASSERT_NE(session.printed().find("Replay sent: 202"), std::string::npos) << session.printed();

        httplib::Client client("127.0.0.1", port);
        const int waves = kept.result.wave_id, score = kept.result.score;  // what the game submitted
        ASSERT_EQ(kept.result.reason, replay::EndReason::GameOver);
        Json::Value row = rowOf(client, "weekly", "ACE", score);
        ASSERT_TRUE(row.isObject()) << client.Get("/allscores")->body;
        std::smatch line = program.waitFor(std::regex(" replay=([0-9]+) name=\"ACE\" (verified|rejected) detail=\"([^\"]*)\""), 60);
        ASSERT_FALSE(line.empty()) << program.errors();
        EXPECT_EQ(line[2], "verified") << line[3];
        EXPECT_EQ(line[3], "verified: waves " + std::to_string(waves) + " score " + std::to_string(score));
        EXPECT_EQ(rowOf(client, "weekly", "ACE", score)["v"].asInt(), 1);

        // the game's own tables, asked again, mark the row
        node.retrieve_scores(false);
        for (int i = 0; i < 2000 && !node.scores.scores_received; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step();
        }
        std::string marked = string_format("  ACE  %04d  %010d", waves, score) +
                             score_rows::kVerified + "\n";
        EXPECT_NE(node.scores.weekly_text.find(marked), std::string::npos) << node.scores.weekly_text.substr(0, 200);

        auto file = client.Get("/replays/" + std::string(line[1]));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->status, 200);
        EXPECT_EQ(file->body, replay::encode(kept)) << "the download is the run the game recorded";
        auto page = client.Get("/");
        ASSERT_TRUE(page);
        EXPECT_NE(page->body.find("href=\"/replays/" + std::string(line[1]) + "\""), std::string::npos);
        node.recorder.reset();
    }
    engine::setWallClock(nullptr);
}

// What a cheat can send instead: each one is re-played or checked, and refused with the reason
// (for a re-played one, the frame and the field where it parts).
TEST(ServerReplays, TamperedReplaysAndForgedFormsAreNeverVerified) {
    const std::string today = server::dayKey(server::systemClock());
    replay::Replay honest = support::record_bot_run(runOf(42, 8000));
    ASSERT_EQ(honest.result.reason, replay::EndReason::GameOver);
    replay::Replay daily = support::record_bot_run(runOf(1700000000, 30000, today.c_str()));
    ASSERT_EQ(daily.result.reason, replay::EndReason::GameOver);
    ASSERT_EQ(daily.start.mode, replay::RunMode::Daily);
    const std::string other_day = server::dayKey(server::systemClock() - server_test::kDay);

    support::TempDir dir;
    support::ServerProgram program(serverArgs(dir));
    int port = support::listeningPort(program);
    ASSERT_GT(port, 0) << program.errors();
    httplib::Client client("127.0.0.1", port);

    struct Case {
        const char* name;
        replay::Replay replay;
        server_test::Played claim;
        const char* detail;  // what the rejection says
    };
    std::vector<Case> cases;
    {
        // One touch moved across the field; a touch the game ignores (in the shop, say) changes
        // nothing, so the first one that the game's own verifier sees parting is taken.
        replay::VerifyOptions here;
        here.asset_dirs = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
        replay::Replay moved;
        for (size_t at = honest.events.size() / 4; at < honest.events.size(); at += 97) {
            moved = honest;
            auto* input = std::get_if<engine::InputEvent>(&moved.events[at].what);
            if (!input || input->kind != engine::InputEvent::Kind::TouchMoved) continue;
            input->point.x = input->point.x > 240 ? 40.0f : 440.0f;
            if (replay::verify(replay::encode(moved), here).kind == replay::Verdict::Kind::Diverged) break;
        }
        cases.push_back({"one input changed", moved, claimOf(honest), "diverged at frame "});
    }
    {
        replay::Replay raised = honest;  // the result and its digest both claim more
        raised.result.score += 1000;
        raised.result.final_digest.values[WorldDigest::Score] += 1000;
        cases.push_back({"score raised in the replay", raised, claimOf(raised), "diverged at frame "});
        server_test::Played more = claimOf(honest);
        more.score += 1000;
        cases.push_back({"score raised in the form only", honest, more, "the replay ends at wave "});
    }
    {
        replay::Replay redated = daily;  // played on another day's seed, claimed as today's
        redated.start.day = other_day;
        cases.push_back({"another day's seed", redated, claimOf(daily, other_day), "diverged at frame "});
        cases.push_back({"another day's replay", daily, claimOf(daily, other_day), "the replay is of the day"});
    }
    {
        replay::Replay other_data = honest;
        other_data.start.catalogues[0][5] ^= 1;
        cases.push_back({"other data catalogues", other_data, claimOf(honest),
                         "unreadable: made with other data catalogues: data/weapons.json"});
    }
    for (Case& c : cases) {
        c.claim.ship = "{\"player\":{\"hp\":" + std::to_string(&c - cases.data()) + "}}\n";  // distinct forms
        Ticket ticket = submit(client, c.claim);
        ASSERT_GT(ticket.id, 0) << c.name;
        ASSERT_EQ(sendReplay(client, ticket, replay::encode(c.replay)), 202) << c.name;
        auto [verdict, detail] = verdictOf(program, ticket.id);
        EXPECT_EQ(verdict, "rejected") << c.name << ": " << detail;
        EXPECT_NE(detail.find(c.detail), std::string::npos) << c.name << ": " << detail;
        if (std::string(c.detail) == "diverged at frame ") {
            EXPECT_TRUE(std::regex_search(detail, std::regex("diverged at frame [0-9]+ \\(wave [0-9]+\\): [a-z_]+ expected")))
                << c.name << ": " << detail;
        }
    }

    // The honest runs are verified; the daily one then counts on today's table.
    Ticket normal = submit(client, claimOf(honest));
    ASSERT_EQ(sendReplay(client, normal, replay::encode(honest)), 202);
    EXPECT_EQ(verdictOf(program, normal.id).first, "verified");
    Ticket today_run = submit(client, claimOf(daily, today));
    ASSERT_EQ(sendReplay(client, today_run, replay::encode(daily)), 202);
    EXPECT_EQ(verdictOf(program, today_run.id).first, "verified") << program.errors();
    EXPECT_EQ(rowOf(client, "daily", "BOT", daily.result.score)["v"].asInt(), 1);

    // A forged form without a replay stays unverified, and off the daily table.
    server_test::Played forged = claimOf(honest);
    forged.score = honest.result.score + 5000;
    Ticket forged_ticket = submit(client, forged);
    ASSERT_GT(forged_ticket.id, 0);
    server_test::Played forged_daily = claimOf(daily, today);
    forged_daily.score = daily.result.score + 5000;
    ASSERT_GT(submit(client, forged_daily).id, 0);
    EXPECT_EQ(rowOf(client, "weekly", "BOT", forged.score)["v"].asInt(), 0);
    EXPECT_TRUE(rowOf(client, "daily", "BOT", forged_daily.score).isNull()) << "a daily entry counts once verified";
    EXPECT_EQ(client.Get("/replays/" + std::to_string(forged_ticket.id))->status, 404);

    // Nor can it borrow: a wrong key, and the honest replay sent a second time, are refused.
    EXPECT_EQ(sendReplay(client, {forged_ticket.id, std::string(32, '0')}, replay::encode(honest)), 403);
    EXPECT_EQ(sendReplay(client, forged_ticket, replay::encode(honest)), 409);
    EXPECT_EQ(sendReplay(client, normal, replay::encode(honest)), 409) << "one replay per run";
    EXPECT_EQ(rowOf(client, "weekly", "BOT", forged.score)["v"].asInt(), 0);
}

// A replay that needs more of a core than the server gives one is refused as over the cap; the
// process that was ended is replaced, so the server keeps serving and the next replay is judged.
TEST(ServerReplays, AReplayOverTheCpuCapIsRejectedAndTheServerGoesOn) {
    replay::Replay honest = support::record_bot_run(runOf(42, 8000));
    ASSERT_EQ(honest.result.reason, replay::EndReason::GameOver);
    // The cap is a quarter of what re-playing it here takes, so no machine plays it in time.
    replay::VerifyOptions here;
    here.asset_dirs = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
    std::clock_t before = std::clock();
    ASSERT_EQ(replay::verify(replay::encode(honest), here).kind, replay::Verdict::Kind::Verified);
    double cap = std::max(0.01, static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC / 4);
    char cap_text[32];
    std::snprintf(cap_text, sizeof cap_text, "%.2f", cap);

    support::TempDir dir;
    support::ServerProgram program(serverArgs(dir, {"--verify-cpu", cap_text, "--verify-workers", "1"}));
    int port = support::listeningPort(program);
    ASSERT_GT(port, 0) << program.errors();
    httplib::Client client("127.0.0.1", port);

    Ticket slow = submit(client, claimOf(honest));
    ASSERT_EQ(sendReplay(client, slow, replay::encode(honest)), 202);
    auto [verdict, detail] = verdictOf(program, slow.id);
    EXPECT_EQ(verdict, "rejected") << detail;
    char said[32];  // the server says the cap as the operator would write it
    std::snprintf(said, sizeof said, "%g", std::strtod(cap_text, nullptr));
    EXPECT_EQ(detail, std::string("over the CPU-time cap of ") + said + " s");
    EXPECT_EQ(rowOf(client, "weekly", "BOT", honest.result.score)["v"].asInt(), 0);

    auto health = client.Get("/healthz");
    ASSERT_TRUE(health) << "the server went down with its verifier";
    EXPECT_EQ(health->status, 200);
    // The one worker's next replay goes to a fresh process, which refuses it before playing.
    replay::Replay other_data = honest;
    other_data.start.catalogues[0][5] ^= 1;
    server_test::Played claim = claimOf(honest);
    claim.ship = "{\"player\":{\"hp\":2}}\n";
    Ticket next = submit(client, claim);
    ASSERT_EQ(sendReplay(client, next, replay::encode(other_data)), 202);
    auto [next_verdict, next_detail] = verdictOf(program, next.id);
    EXPECT_EQ(next_verdict, "rejected");
    EXPECT_NE(next_detail.find("made with other data catalogues"), std::string::npos) << next_detail;
}

// What a replay must agree with before it is played at all.
TEST(ServerReplays, AReplayMustBeTheClaimedRunFromItsStart) {
    replay::Replay run;
    run.start.player_name = "ACE";
    run.start.mode = replay::RunMode::Daily;
    run.start.day = "2026-12-23";
    run.result.reason = replay::EndReason::GameOver;
    run.result.wave_id = 1003;
    run.result.score = 45000;
    run.result.time_played = 2.5f;
    server::ReplayClaim claim;
    claim.name = "ACE";
    claim.level = 1003;
    claim.score = 45000;
    claim.time_played = 2.5;
    claim.daily = "2026-12-23";
    EXPECT_EQ(server::claimRefusal(run, claim), "");

    struct Case {
        const char* name;
        void (*change)(replay::Replay&, server::ReplayClaim&);
        const char* refusal;
    };
    const Case cases[] = {
        {"another player", [](replay::Replay& r, server::ReplayClaim&) { r.start.player_name = "BOB"; },
         "the replay is of the player 'BOB', the run of 'ACE'"},
        {"cut before its end", [](replay::Replay& r, server::ReplayClaim&) { r.result.reason = replay::EndReason::Quit; },
         "the replay ends in quit, not a game over"},
        {"other minutes", [](replay::Replay&, server::ReplayClaim& c) { c.time_played = 2.6; },
         "the replay lasts 2.500000 minutes, the run claims 2.600000"},
        {"a daily continued from a save",
         [](replay::Replay& r, server::ReplayClaim&) { r.start.mode = replay::RunMode::Continued; },
         "a daily entry needs a daily challenge played from its start, the replay is continued"},
        {"a daily sent as a normal run", [](replay::Replay&, server::ReplayClaim& c) { c.daily.clear(); },
         "a daily challenge's replay sent for a normal run"},
    };
    for (const Case& c : cases) {
        replay::Replay changed = run;
        server::ReplayClaim claimed = claim;
        c.change(changed, claimed);
        EXPECT_EQ(server::claimRefusal(changed, claimed), c.refusal) << c.name;
    }
}

// With --verified-only the weekly and all-time tables leave unverified runs out.
TEST(ServerReplays, AServerCanShowOnlyVerifiedRuns) {
    support::TempDir dir;
    support::ServerProgram program(serverArgs(dir, {"--verified-only"}));
    int port = support::listeningPort(program);
    ASSERT_GT(port, 0) << program.errors();
    httplib::Client client("127.0.0.1", port);
    server_test::Played unverified;
    ASSERT_GT(submit(client, unverified).id, 0);
    auto res = client.Get("/allscores");
    ASSERT_TRUE(res);
    Json::Value tables = server_test::parse(res->body);
    EXPECT_EQ(tables["weekly"].size(), 0u);
    EXPECT_EQ(tables["alltime"].size(), 0u);
}
