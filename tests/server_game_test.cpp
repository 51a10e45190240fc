// The game against the real score server on 127.0.0.1: the configuration at start-up, a run
// submitted at its end and the tables that come back with it marked.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Clock.h"
#include "engine/Label.h"
#include "engine/Platform.h"
#include "main/SimBot.h"
#include "server/RunLimits.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "ships/Ship.h"
#include "support/LoopbackTransport.h"
#include "support/Session.h"
#include "support/TempDir.h"
#include "world/Level.h"


// Drives the game one frame at a time, first with a score server running in the same process, then
// without one, against the server's limit rules alone. In the fixture the server runs on its own
// thread over a fresh SQLite file, while the test thread steps the game, so anything that needs an
// answer is polled through wait_until. The HTTP transport, base URL and player name are set before
// the launch. The bounds test needs no fixture: it replaces the wall clock and checks the run
// after each frame of play.
struct GameWithServer : ::testing::Test {
    support::TempDir dir;
    // The server is built on *store. Members are destroyed in reverse order, so declaring the
    // store first keeps it alive longer than the server.
    std::unique_ptr<server::ScoreStore> store;
    std::unique_ptr<server::ScoreServer> score_server;
    std::thread serving;
    support::Session session;
    GameApplication app;
    LevelNode* node = nullptr;

    void SetUp() override {
        std::string error;
        store = server::ScoreStore::open(dir.file("scores.sqlite"), &error);
        ASSERT_TRUE(store) << error;
        server::ServerSettings settings;
        settings.message = "Welcome, pilot";
        settings.log_requests = false;
        score_server = std::make_unique<server::ScoreServer>(*store, settings);
        // Port 0 lets the system pick a free port, which the transport and the base URL below then
        // use.
        int port = score_server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        serving = std::thread([this] { score_server->run(); });
        engine::http().setTransport(std::make_shared<support::LoopbackTransport>(port));
        engine::http().setBaseUrl("http://127.0.0.1:" + std::to_string(port));
        session.platform.settings->setString("name", "ACE");
        ASSERT_TRUE(session.launch(app));
        node = app.node();
    }

    void TearDown() override {
        score_server->stop();
        // When bind fails, SetUp returns before the thread starts and there is nothing to join. A
        // thread still joinable at its destruction would terminate the program.
        if (serving.joinable()) serving.join();
    }

    // Gives up after 2500 rounds, at least 5 seconds of sleeping. The sleep leaves the server real
    // time to answer, and the frame lets the game move on. `done` is called again for the result,
    // so it must bear repeated calls.
    template <typename Done>
    bool wait_until(Done done) {
        for (int i = 0; i < 2500 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            session.frames(1);
        }
        return done();
    }
};

TEST_F(GameWithServer, ARunEndsOnTheServersTablesMarkedAsThePlayersOwn) {
    ASSERT_TRUE(wait_until([&] { return node->menu.config_received; })) << session.printed();
    EXPECT_EQ(node->hud.message_label->getString(), "Welcome, pilot");
    EXPECT_FALSE(node->run.day.empty());
    EXPECT_TRUE(node->run.daily_available);

    session.tap(240, 445);  // NEW GAME
    session.tap(240, 48);  // the quick help's Continue
    ASSERT_EQ(node->state(), STATE_PLAYING);
    session.frames(120);
    auto& player = *app.level->player;
    // Ends the run by hand instead of waiting for an enemy to do it.
    player.hp = 0;
    player.active = 0;
    ASSERT_TRUE(wait_until([&] { return node->state() == STATE_GAME_OVER; }));
    ASSERT_TRUE(wait_until([&] { return node->scores.scores_received; }));

    EXPECT_EQ(store->count(), 1) << session.printed();
    // The player's own row has *** in place of a rank: wave 1 with 30 points reads "***    ACE
    // 0001  0000000030". Only this prefix is compared, since more rows may follow.
    const std::string own = string_format("***    ACE  %04d  %010d", app.level->wave_id, app.level->score);
    EXPECT_EQ(node->scores.weekly_text.substr(0, own.size()), own) << node->scores.weekly_text.substr(0, 200);
    EXPECT_EQ(node->scores.alltime_text.substr(0, own.size()), own);
    EXPECT_EQ(node->scores.daily_text.substr(0, 4), "001 ") << "a normal run is not on the daily table";
    EXPECT_EQ(node->scores.table_label->getString(), node->scores.weekly_text);
}

// The server's reach bounds against real play: the simulation's bot flies a run, and at every
// frame its wave, score and time must be a run the server would take.
TEST(GameAgainstTheBounds, ABotsRunStaysInsideWhatTheServerTakes) {
    long long frame = 0;
    // Time follows the frame count, one second per 60 frames: frame 3600 gives 1700000060 however
    // fast the test runs.
    engine::setWallClock([&] { return static_cast<int64_t>(1700000000 + frame / 60); });  // the waves' seeds
    support::Session session;
    GameApplication app;
    ASSERT_TRUE(session.launch(app));
    LevelNode* node = app.node();
    ASSERT_TRUE(node);
    session.tap(240, 445);  // NEW GAME
    session.tap(240, 48);  // the quick help's Continue
    ASSERT_EQ(node->state(), STATE_PLAYING);
    SimBot bot(*node);
    int checked = 0;
    // At most 36000 frames, ten minutes of game time.
    for (; frame < 60 * 60 * 10 && node->state() != STATE_GAME_OVER_DELAY; ++frame) {
        bot.act();
        session.frames(1);
        if (node->state() != STATE_PLAYING) continue;
        server::Submission run;
        run.level = app.level->wave_id;
        run.score = app.level->score;
        run.time_played = node->run.time_played;
        ASSERT_EQ(server::reachRefusal(run), "")
            << "wave " << run.level << " score " << run.score << " after " << run.time_played << " minutes";
        ++checked;
    }
    bot.release();
    // The clock reads the local `frame` by reference, so it is dropped while `frame` still exists.
    engine::setWallClock(nullptr);
    // More than 1800 checked frames, half a minute of play, so a run that ends early cannot pass
    // almost unchecked.
    EXPECT_GT(checked, 60 * 30);
    EXPECT_GE(app.level->wave_id, 5) << "the bot should get past the first stage";
}
