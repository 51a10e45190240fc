// A run's replay sent to a score server that is busy: the game asks again after the wait the
// server names, a bounded number of times, and keeps drawing frames meanwhile.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/TextField.h"
#include "meta/ReplayUpload.h"
#include "replay/Recorder.h"
#include "ships/Ship.h"
#include "support/LoopbackTransport.h"
#include "support/Session.h"
#include "world/Level.h"

namespace {

using Clock = std::chrono::steady_clock;

// A score server on 127.0.0.1 whose replay route answers 503 with `retry_after` to the first
// `busy` uploads (every one when busy < 0), then 202.
class BusyServer {
public:
    struct Upload {
        Clock::time_point at;
        long frame;  // the game's frame when it arrived
        std::string body;
    };

    BusyServer(int busy, std::string retry_after, const std::atomic<long>& frame)
        : busy_(busy), retry_after_(std::move(retry_after)), frame_(frame) {
        server_.Get("/config", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"day":"2026-12-24","display_advertising":false,"message":""})", "application/json");
        });
        server_.Post("/allscores", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"alltime":[],"daily":[],"day":"2026-12-24","weekly":[],)"
                            R"("replay":{"id":7,"key":"0123456789abcdef0123456789abcdef"}})",
                            "application/json");
        });
        server_.Post("/replays/7", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            uploads_.push_back({Clock::now(), frame_.load(), req.body});
            if (busy_ < 0 || static_cast<int>(uploads_.size()) <= busy_) {
                res.status = 503;
                res.set_header("Retry-After", retry_after_);
                res.set_content("verification queue full\n", "text/plain");
                return;
            }
            res.status = 202;
            res.set_content(R"({"id":7,"state":"pending"})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~BusyServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<Upload> uploads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return uploads_;
    }

private:
    int busy_;
    std::string retry_after_;
    const std::atomic<long>& frame_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Upload> uploads_;
};

void useServer(int port) {
    engine::http().setTransport(std::make_shared<support::LoopbackTransport>(port));
    engine::http().setBaseUrl("http://127.0.0.1:" + std::to_string(port));
}

}  // namespace

TEST(ReplayUpload, WaitsFollowTheServerWithinBoundsOrDouble) {
    ReplayUpload::Policy policy;  // first wait 5 s, every wait within 1 s and 300 s
    struct Case {
        int retry;
        const char* retry_after;
        double wait;
    };
    const Case cases[] = {
        // no header: doubling, capped
        {1, "", 5},
        {2, "", 10},
        {3, "", 20},
        {7, "", 300},
        // the server's figure, whatever the retry
        {1, "3", 3},
        {4, "3", 3},
        // held within the bounds
        {1, "0", 1},
        {1, "86400", 300},
        // other forms fall back to the doubling wait
        {2, "Wed, 21 Oct 2026 07:28:00 GMT", 10},
        {1, "-4", 5},
        {1, "2.5", 5},
        {1, "soon", 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ReplayUpload::wait_before(c.retry, c.retry_after, policy), c.wait)
            << "retry " << c.retry << " after '" << c.retry_after << "'";
}

// The whole way: a run ends, its form is taken, its replay meets a busy server twice and goes in
// on the third try, each one a second after the one before, frames passing all the while.
TEST(ReplayUpload, AGameRetriesABusyServerAfterItsRetryAfter) {
    std::atomic<long> frame{0};
    BusyServer server(2, "1", frame);
    support::Session session;
    useServer(server.port());
    session.platform.settings->setString("name", "ACE");
    GameApplication app;
    ASSERT_TRUE(session.launch(app));
    LevelNode& node = *app.node();
    node.recorder = std::make_shared<replay::Recorder>([](const replay::Replay&) { return std::string("kept"); });
    auto step = [&] {
        session.frames(1);
        ++frame;
    };
    auto wait_for = [&](auto done, int seconds) {
        for (auto end = Clock::now() + std::chrono::seconds(seconds); !done() && Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step();
        }
        return done();
    };
    ASSERT_TRUE(wait_for([&] { return node.menu.config_received; }, 10)) << session.printed();
    session.tap(240, 445);  // NEW GAME
    session.tap(240, 48);  // the quick help's Continue
    ASSERT_EQ(node.state(), STATE_PLAYING);
    session.frames(120);
    app.level->player->hp = 0;
    app.level->player->active = 0;
    ASSERT_TRUE(wait_for([&] { return node.state() == STATE_GAME_OVER; }, 20));
    ASSERT_TRUE(wait_for([&] { return session.printed().find("Replay sent: ") != std::string::npos; }, 20))
        << session.printed();

    EXPECT_NE(session.printed().find("Replay sent: 202"), std::string::npos) << session.printed();
    auto uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_FALSE(uploads[0].body.empty());
    for (size_t i = 1; i < uploads.size(); ++i) {
        EXPECT_EQ(uploads[i].body, uploads[0].body) << "try " << i + 1 << " sends the same replay";
        EXPECT_GE(uploads[i].at - uploads[i - 1].at, std::chrono::milliseconds(950)) << "try " << i + 1;
        EXPECT_GT(uploads[i].frame, uploads[i - 1].frame + 10) << "the game went on drawing frames while it waited";
    }
    EXPECT_TRUE(node.scores.replay_uploads.empty()) << "a finished upload is let go";
    node.recorder.reset();
}

// Closing the window at the name prompt still sends the run: its form, and then its replay, which
// only the form's answer can send, before the program ends.
TEST(ReplayUpload, ClosingAtTheNamePromptStillSendsTheRunsReplay) {
    std::atomic<long> frame{0};
    BusyServer server(0, "", frame);
    support::Session session;
    useServer(server.port());
    GameApplication app;
    ASSERT_TRUE(session.launch(app));
    LevelNode& node = *app.node();
    node.recorder = std::make_shared<replay::Recorder>([](const replay::Replay&) { return std::string("kept"); });
    for (auto end = Clock::now() + std::chrono::seconds(10); !node.menu.config_received && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        session.frames(1);
    }
    ASSERT_TRUE(node.menu.config_received) << session.printed();
    session.tap(240, 445);  // NEW GAME
    session.tap(240, 48);  // the quick help's Continue
    ASSERT_EQ(node.state(), STATE_PLAYING);
    session.frames(120);
    app.level->player->hp = 0;
    app.level->player->active = 0;
    for (int i = 0; i < 600 && !node.at_name_prompt(); ++i) session.frames(1);
    ASSERT_TRUE(node.at_name_prompt());
    for (char c : std::string("ACE")) node.overlays.name_field->insertText(std::string(1, c));
    ASSERT_TRUE(server.uploads().empty());

    app.applicationDidEnterBackground();

    EXPECT_TRUE(engine::Director::instance().hasEnded());
    auto uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u) << session.printed();
    EXPECT_FALSE(uploads[0].body.empty());
    node.recorder.reset();
}

// A server that stays busy is asked a bounded number of times, each wait held to the policy's
// longest however long the server asks for; then the upload gives up.
TEST(ReplayUpload, AServerThatStaysBusyIsLeftAfterTheLastTry) {
    std::atomic<long> frame{0};
    BusyServer server(-1, "86400", frame);
    support::Session session;
    useServer(server.port());
    double now = 1000;
    ReplayUpload::Policy policy;
    policy.attempts = 3;
    policy.max_wait = 2;
    auto upload = ReplayUpload::start("/replays/7", "replay bytes", policy, [&] { return now; });
    auto answer = [&] {
        engine::http().waitIdle();
        session.frames(1);  // the answer's callback runs in a frame
        upload->poll();
    };
    answer();
    ASSERT_EQ(upload->state(), ReplayUpload::State::Waiting);
    now += 1.5;
    answer();
    EXPECT_EQ(server.uploads().size(), 1u) << "sent again before the wait ran out";
    now += 0.5;
    upload->poll();
    answer();
    EXPECT_EQ(server.uploads().size(), 2u);
    now += 2;
    upload->poll();
    answer();
    EXPECT_EQ(upload->state(), ReplayUpload::State::GaveUp);
    EXPECT_EQ(upload->attempts(), 3);
    EXPECT_EQ(upload->last_code(), 503);
    now += 1000;
    answer();
    EXPECT_EQ(server.uploads().size(), 3u);
    EXPECT_NE(session.printed().find("the run stays unverified"), std::string::npos) << session.printed();
}
