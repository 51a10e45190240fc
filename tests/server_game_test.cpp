// The headless game and the score server together: the game's own HTTP client over 127.0.0.1
// fetches the configuration at launch, and a finished run is submitted and comes back marked.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Http.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "ships/Ship.h"
#include "support/Session.h"
#include "support/TempDir.h"
#include "world/Level.h"

namespace {

constexpr std::int64_t kNoon = 1798027200;  // 2026-12-23 12:00:00 UTC

// The engine's transport seam filled with a real client for the server on `port`.
class LoopbackTransport : public engine::HttpTransport {
public:
    explicit LoopbackTransport(int port) : port_(port) {}
    engine::HttpResponse perform(const engine::HttpRequest& request) override {
        httplib::Client client("127.0.0.1", port_);
        auto res = request.type == engine::HttpRequest::Type::POST ? client.Post(request.url.c_str(), request.body, "")
                                                                   : client.Get(request.url.c_str());
        engine::HttpResponse response;
        if (!res) {
            response.error = httplib::to_string(res.error());
            return response;
        }
        response.code = res->status;
        response.body = res->body;
        response.succeeded = res->status >= 200 && res->status < 300;
        return response;
    }

private:
    int port_;
};

struct ServerGameSession : ::testing::Test {
    void SetUp() override {
        std::string error;
        store = server::ScoreStore::open(dir.file("scores.sqlite"), &error);
        ASSERT_TRUE(store) << error;
        server::ServerSettings settings;
        settings.message = "SERVER SAYS HI";
        settings.log_requests = false;
        server = std::make_unique<server::ScoreServer>(*store, settings, [] { return kNoon; });
        int port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->run(); });
        engine::HttpClient::instance().setTransport(std::make_shared<LoopbackTransport>(port));
    }
    void TearDown() override {
        engine::HttpClient::instance().waitIdle();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // Steps frames (the exchange runs on the client's worker) until `done`, for at most 10 s.
    bool stepUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            session.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    support::TempDir dir;
    std::unique_ptr<server::ScoreStore> store;
    std::unique_ptr<server::ScoreServer> server;
    std::thread thread;
    support::Session session;  // after the server: its platform is torn down first
    GameApplication app;
};

TEST_F(ServerGameSession, ConfigurationAtLaunchAndARunSubmittedAtGameOver) {
    ASSERT_TRUE(session.launch(app));
    LevelNode* node = app.level->node;
    ASSERT_TRUE(stepUntil([&] { return node->config_received; }));
    EXPECT_EQ(node->message, "SERVER SAYS HI");
    EXPECT_EQ(node->day, "2026-12-23");
    EXPECT_TRUE(node->daily_available);
    EXPECT_NE(session.label("SERVER SAYS HI"), nullptr) << "the main menu shows the server's message";

    session.tap(240, 445);  // NEW GAME
    session.tap(240, 48);   // the quick help's Continue
    ASSERT_EQ(node->state, STATE_PLAYING);
    // Fly into the enemies until the ship is lost.
    auto& player = app.level->player;
    for (int i = 0; i < 60 * 60 * 5 && node->state != STATE_GAME_OVER_DELAY; ++i) {
        for (auto& enemy : app.level->ships)
            if (player && enemy->active && enemy->y < 800) {
                player->x = enemy->x;
                player->y = enemy->y;
                break;
            }
        session.frames(1);
    }
    ASSERT_EQ(node->state, STATE_GAME_OVER_DELAY);
    session.frames(200);
    ASSERT_EQ(node->state, STATE_CONFIG);
    session.tap(240, 128);  // keep the name "???"
    ASSERT_EQ(node->state, STATE_GAME_OVER);

    ASSERT_TRUE(stepUntil([&] { return node->scores_received; }));
    EXPECT_EQ(store->count(), 1);
    std::string own_row = string_format("***  %5s  %04d  %010d\n\n", "???", app.level->wave_id, app.level->score);
    EXPECT_EQ(node->alltime_text.rfind(own_row, 0), 0u) << node->alltime_text.substr(0, 120);
    EXPECT_EQ(node->weekly_text.rfind(own_row, 0), 0u) << node->weekly_text.substr(0, 120);
    EXPECT_EQ(node->daily_text.rfind("001      -  0000  0000000000", 0), 0u) << node->daily_text.substr(0, 120);
}

}  // namespace
