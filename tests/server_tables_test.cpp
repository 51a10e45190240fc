// A committed batch ranks its runs into the cached tables without reading the database; those
// tables must be byte for byte what a rebuild from the database gives, and anything else that
// wrote in between must make the next answer a rebuild.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <pqxx/pqxx>
#include <thread>
#include <vector>

#include "server/RevisionWatch.h"
#include "server/ScoreStore.h"
#include "server/SubmitQueue.h"
#include "server/TableCache.h"
#include "server/TableRefresher.h"
#include "server_fixture.h"
#include "support/TempDir.h"

using namespace server;
using namespace server_test;

namespace {

struct Sent {
    std::string name;
    int score;
    std::string digest;  // the same digest again is a duplicate
    std::string daily = "";
};

struct Answer {
    StoredRun stored;
    std::shared_ptr<const Tables> tables;
};

class ServerTables : public ::testing::TestWithParam<const char*> {
protected:
    void open(bool verified_only) {
        queue.reset();
        refresher.reset();
        cache.reset();
        store.reset();
        target = freshDatabase(GetParam(), dir, verified_only ? "verified.sqlite" : "tables.sqlite");
        if (target.empty()) GTEST_SKIP() << "no PostgreSQL here: ctest starts one (tests/postgres_fixture.sh)";
        std::string error;
        store = ScoreStore::open(target, &error);
        ASSERT_TRUE(store) << error;
        store->ban({"name", "CHEAT"});
        cache = std::make_unique<TableCache>(*store, kSize, verified_only);
        refresher = std::make_unique<TableRefresher>(*cache);
        queue = std::make_unique<SubmitQueue>(
            *store, *refresher, [this] { return now.load(); }, kDay, [](std::function<void()> work) { work(); });
        this->verified_only = verified_only;
    }

    // Sends every run at once (the queue batches them as they come) and waits for all answers.
    std::vector<Answer> send(const std::vector<Sent>& runs) {
        std::vector<std::promise<Answer>> promises(runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            NewRun run;
            run.run = {runs[i].name, 3, runs[i].score, "v1.6.0", 2.5, runs[i].daily, "{}"};
            run.address = "127.0.0.1";
            run.digest = runs[i].digest;
            queue->submit(run, [&promises, i](const StoredRun* stored, std::shared_ptr<const Tables> tables,
                                              const std::string& error) {
                EXPECT_TRUE(stored) << error;
                promises[i].set_value({stored ? *stored : StoredRun{}, tables});
            });
        }
        std::vector<Answer> answers;
        for (auto& p : promises) answers.push_back(p.get_future().get());
        return answers;
    }

    // What a cache that has never seen these runs reads from the database.
    std::string rebuilt() { return TableCache(*store, kSize, verified_only).get(now)->json(); }

    static constexpr int kSize = 5;  // small, so a few runs already push rows off the end
    support::TempDir dir;
    std::string target;
    std::atomic<std::int64_t> now{kNoon};
    bool verified_only = false;
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<TableCache> cache;
    std::unique_ptr<TableRefresher> refresher;
    std::unique_ptr<SubmitQueue> queue;
};

INSTANTIATE_TEST_SUITE_P(Backends, ServerTables, ::testing::ValuesIn(kBackends));

TEST_P(ServerTables, RankedInRunsAreWhatARebuildReads) {
    for (bool only_verified : {false, true}) {
        SCOPED_TRACE(only_verified ? "verified runs only" : "every run");
        open(only_verified);
        if (!store) return;
        send({{"ANN", 500, "a"}, {"BOB", 300, "b"}});
        ASSERT_EQ(cache->builds(), 1) << "the first answers read the empty cache's tables";
        struct Step {
            const char* what;
            std::vector<Sent> runs;
        };
        const Step steps[] = {
            {"ties rank the earlier run first", {{"CAT", 500, "c"}, {"DAN", 300, "d"}, {"EVE", 500, "e"}}},
            {"rows pushed past the end leave", {{"FAY", 900, "f"}, {"GUS", 800, "g"}, {"HAL", 700, "h"}}},
            {"a run below the last row is stored but not shown", {{"IVY", 10, "i"}}},
            {"duplicates, in the batch and of earlier runs, count once",
             {{"JON", 950, "j"}, {"JON", 950, "j"}, {"ANN", 500, "a"}}},
            {"bans and daily entries stay out",
             {{"CHEAT", 9999, "k"}, {"KIM", 9000, "l", "2026-12-23"}, {"LEO", 600, "m"}}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            send(step.runs);
            // The batches may have gone to several writers: the tables of the last commit hold them all.
            EXPECT_EQ(cache->atLeast(store->committed(), now)->json(), rebuilt());
            EXPECT_EQ(cache->builds(), 1) << "ranked in without a database read";
        }
        EXPECT_TRUE(send({{"CHEAT", 1, "n"}})[0].stored.banned);
        EXPECT_TRUE(send({{"JON", 950, "j"}})[0].stored.duplicate);
    }
}

TEST_P(ServerTables, WritesBesideTheBatchAndTimeMakeItARebuild) {
    open(false);
    if (!store) return;
    send({{"ANN", 500, "a"}, {"BOB", 300, "b"}});
    long checks = refresher->checks();

    // An operator hides a run through another connection: the next batch cannot just be added.
    std::string error;
    auto other = ScoreStore::open(target, &error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->setHidden(other->list({"ANN", "", 1}).at(0).id, true));
    auto answers = send({{"CAT", 400, "c"}});
    EXPECT_GT(refresher->checks(), checks);
    EXPECT_EQ(answers[0].tables->json(), rebuilt());
    EXPECT_EQ(answers[0].tables->alltime.entries.size(), 2u) << "BOB and CAT; ANN is hidden";

    // Ten seconds before a week has passed the first runs are still in the week, and a batch is
    // added again after the new day's rebuild ...
    now = kNoon + 7 * kDay - 10;
    checks = refresher->checks();
    send({{"DAN", 200, "d"}});
    EXPECT_GT(refresher->checks(), checks) << "a new day is a rebuild";
    checks = refresher->checks();
    send({{"EVE", 100, "e"}});
    EXPECT_EQ(refresher->checks(), checks);
    // ... and eleven seconds later, on the same day, they have left it: the weekly table must lose them.
    now = kNoon + 7 * kDay + 1;
    answers = send({{"FAY", 50, "f"}});
    EXPECT_EQ(answers[0].tables->json(), rebuilt());
    EXPECT_EQ(answers[0].tables->weekly.entries.size(), 3u) << "DAN, EVE and FAY";
}

}  // namespace

namespace {

// Polls `done` for up to five seconds.
template <typename Done>
bool within(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

TEST_P(ServerTables, TheWatchHearsEveryCommitAndKnowsNothingWhileItsConnectionIsDown) {
    if (std::string(GetParam()) != "postgresql") GTEST_SKIP() << "a SQLite file is read directly";
    open(false);
    if (!store) return;
    RevisionWatch watch(target);
    ASSERT_TRUE(within([&] { return watch.newest().has_value(); }));
    EXPECT_EQ(*watch.newest(), store->revision());

    std::string error;
    auto operator_store = ScoreStore::open(target, &error);
    ASSERT_TRUE(operator_store) << error;
    operator_store->ban({"name", "X"});
    std::int64_t banned = operator_store->revision();
    EXPECT_TRUE(within([&] { return watch.newest() == banned; }));

    // A restarted or lost database server ends every connection; the watch must say it knows
    // nothing rather than go on with a revision that may be old, and then listen again.
    pqxx::connection admin(target);
    pqxx::nontransaction(admin).exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database()"
        " AND pid <> pg_backend_pid()");
    EXPECT_TRUE(within([&] { return !watch.newest(); }));
    ASSERT_TRUE(within([&] { return watch.newest().has_value(); }));
    auto later_store = ScoreStore::open(target, &error);
    ASSERT_TRUE(later_store) << error;
    later_store->ban({"name", "Y"});
    std::int64_t again = later_store->revision();
    EXPECT_TRUE(within([&] { return watch.newest() == again; }));
}

}  // namespace
