// halcyra-server killed outright while clients submit: every run it acknowledged is in the
// database when it is started again.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/ScoreStore.h"
#include "server_fixture.h"
#include "support/ServerProgram.h"
#include "support/TempDir.h"

using namespace server;
using namespace server_test;

namespace {

// Starts the server as a child process, posts runs from eight threads at once and sends it
// SIGKILL, three rounds in a row on one database. A send counts as acknowledged once it is
// answered 200, and its number travels inside the run's minutes. After the last round the database
// is opened directly and the numbers are worked back out of the minutes, client name by client
// name.
class ServerKill : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Backends, ServerKill, ::testing::ValuesIn(kBackends));

// A run's minutes, which tell the sends of one client apart.
std::string minutes(int sent) {
    char text[32];
    // Send 10001 gives 2.5 + 10.001 = "12.501000". Six decimals keep the 0.001 step between
    // neighbouring sends, so the final check can undo the sum.
    std::snprintf(text, sizeof text, "%.6f", 2.5 + sent / 1000.0);
    return text;
}

TEST_P(ServerKill, NoAcknowledgedRunIsLost) {
    support::TempDir dir;
    std::string target = freshDatabase(GetParam(), dir, "kill.sqlite");
    if (target.empty()) GTEST_SKIP() << "no PostgreSQL here: ctest starts one (tests/postgres_fixture.sh)";
    constexpr int kClients = 8;
    std::mutex mutex;
    std::vector<std::set<int>> acknowledged(kClients);  // by client, the sends answered 200
    for (int round = 0; round < 3; ++round) {
        support::ServerProgram program({"--port", "0", "--db", target, "--quiet", "--submit-rate", "0"});
        int port = support::listeningPort(program);
        ASSERT_GT(port, 0) << program.errors();
        std::atomic<bool> killed{false};
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(5, 0);
                // Round 1 counts from 10000 up to 19999, so numbers don't repeat across rounds and
                // a run from one round can't stand in for one lost in another.
                for (int sent = round * 10000; !killed && sent < (round + 1) * 10000; ++sent) {
                    Played run;
                    run.name = "K" + std::to_string(c);
                    run.time_played = minutes(sent);
                    auto res = client.Post("/allscores", body(run), "text/plain");
                    // A send without a 200 may still have been stored, so the final check runs one
                    // way: acknowledged implies stored.
                    if (!res || res->status != 200) continue;
                    std::lock_guard<std::mutex> lock(mutex);
                    acknowledged[c].insert(sent);
                    ++answered;
                }
            });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answered < 50 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Not an ASSERT: returning here would destroy joinable threads, which terminates the whole
        // test process.
        EXPECT_GE(answered, 50) << "too few answers to kill the server among them";
        kill(program.pid(), SIGKILL);  // mid-stream: batches are being committed and answered
        killed = true;
        for (std::thread& t : clients) t.join();
        // 128 + 9 = 137 shows that the signal ended the server, not an earlier exit of its own.
        EXPECT_EQ(program.exitCode(5), 128 + SIGKILL);
    }
    std::string error;
    auto store = ScoreStore::open(target, &error);
    ASSERT_TRUE(store) << error;
    for (int c = 0; c < kClients; ++c) {
        std::set<int> stored;
        for (const ListedRun& run : store->list({"K" + std::to_string(c), "", 1000000}))
            stored.insert(static_cast<int>(std::lround((run.time_played - 2.5) * 1000)));
        for (int sent : acknowledged[c]) EXPECT_TRUE(stored.count(sent)) << "client " << c << " send " << sent;
    }
}

}  // namespace
