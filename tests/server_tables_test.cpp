// A committed batch ranks its runs into the cached tables without reading the database; those
// tables must be byte for byte what a rebuild from the database gives, and anything else that
// wrote in between must make the next answer a rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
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

// Polls `done` for up to five seconds.
template <typename Done>
bool soon(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// What a commit stored, as told to the cache by a watch: its revision and its new entries.
struct Commit {
    std::int64_t revision = 0;
    std::vector<ScoreEntry> added;
};

Commit commitRuns(ScoreStore& store, const std::vector<Sent>& runs, std::int64_t now) {
    std::vector<NewRun> in;
    for (const Sent& r : runs)
        in.push_back({{r.name, 3, r.score, "v1.6.0", 2.5, r.daily, "{}"}, "10.0.0.2", r.digest, ""});
    Commit c;
    auto stored = store.addAll(in, now, now - kDay, &c.revision);
    c.added = addedEntries(in, stored, now);
    return c;
}

TEST_P(ServerTables, ChangesHeardOutOfOrderRankInOnlyOnceTheOneBeforeIsIn) {
    open(false);
    if (!store) return;
    send({{"ANN", 500, "a"}, {"BOB", 300, "b"}});
    long builds = cache->builds();
    std::string error;
    auto other = ScoreStore::open(target, &error);  // another instance's
    ASSERT_TRUE(other) << error;
    Commit first = commitRuns(*other, {{"CAT", 900, "c"}, {"DAN", 100, "d"}}, now);
    Commit second = commitRuns(*other, {{"EVE", 700, "e"}, {"CAT", 900, "c"}}, now);  // CAT again: a duplicate
    ASSERT_EQ(second.added.size(), 1u);

    cache->heard(second.revision, &second.added);
    EXPECT_FALSE(cache->cached(second.revision, now)) << "the commit before it is not in yet";
    cache->heard(first.revision, &first.added);
    auto tables = cache->cached(second.revision, now);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->json(), rebuilt());
    EXPECT_EQ(cache->builds(), builds);

    // A change told without its entries (an operator's) cannot be ranked in, nor anything after it.
    ASSERT_TRUE(other->setHidden(tables->alltime.entries.at(0).id, true));
    std::int64_t hidden = other->revision();
    Commit after = commitRuns(*other, {{"FAY", 800, "f"}}, now);
    cache->heard(hidden, nullptr);
    cache->heard(after.revision, &after.added);
    EXPECT_FALSE(cache->cached(hidden, now));
    EXPECT_EQ(cache->atLeast(after.revision, now)->json(), rebuilt());
    EXPECT_EQ(cache->builds(), builds + 1);
}

// One server instance's part in the submissions: a store with several writers, cached tables
// that its watch (on PostgreSQL) keeps up with other instances' commits, and a queue.
struct Instance {
    Instance(const std::string& target, int table_size) {
        std::string error;
        store = ScoreStore::open(target, &error, 4);
        EXPECT_TRUE(store) << error;
        if (!store) return;
        if (isPostgresUrl(target)) watch = std::make_unique<RevisionWatch>(target);
        cache = std::make_unique<TableCache>(*store, table_size, false, watch.get());
        if (watch)
            watch->onHeard(
                [this](std::int64_t revision, const std::vector<ScoreEntry>* added) { cache->heard(revision, added); });
        refresher = std::make_unique<TableRefresher>(*cache);
        queue = std::make_unique<SubmitQueue>(
            *store, *refresher, [] { return kNoon; }, kDay, [](std::function<void()> work) { work(); });
    }
    ~Instance() {
        queue.reset();
        refresher.reset();
        if (watch) watch->onHeard(nullptr);
    }
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<RevisionWatch> watch;
    std::unique_ptr<TableCache> cache;
    std::unique_ptr<TableRefresher> refresher;
    std::unique_ptr<SubmitQueue> queue;
};

std::future<Answer> submitTo(Instance& to, const Sent& sent) {
    auto promise = std::make_shared<std::promise<Answer>>();
    NewRun run;
    run.run = {sent.name, 3, sent.score, "v1.6.0", 2.5, "", "{}"};
    run.address = "127.0.0.1";
    run.digest = sent.digest;
    to.queue->submit(
        run, [promise](const StoredRun* stored, std::shared_ptr<const Tables> tables, const std::string& error) {
            EXPECT_TRUE(stored) << error;
            promise->set_value({stored ? *stored : StoredRun{}, tables});
        });
    return promise->get_future();
}

bool holds(const Tables& tables, std::int64_t id) {
    const auto& rows = tables.alltime.entries;
    return std::any_of(rows.begin(), rows.end(), [&](const ScoreEntry& e) { return e.id == id; });
}

// Clients send to two instances at once, each run only after its previous answer came; every
// answer must show every run acknowledged (by either instance) before it was sent, and a body
// sent to both instances at the same moment is stored once, both answers naming that run.
TEST_P(ServerTables, TwoInstancesWithSeveralWritersAnswerWithEveryRunAcknowledgedBefore) {
    target = freshDatabase(GetParam(), dir, "two.sqlite");
    if (target.empty()) GTEST_SKIP() << "no PostgreSQL here: ctest starts one (tests/postgres_fixture.sh)";
    constexpr int kClients = 8, kRuns = 24, kTable = 1000;  // every run fits in the table
    Instance a(target, kTable), b(target, kTable);
    ASSERT_TRUE(a.store && b.store);
    // BEGIN IMMEDIATE makes a SQLite file's writers take turns: it gets one whatever is asked.
    EXPECT_EQ(a.store->writers(), std::string(GetParam()) == "sqlite" ? 1u : 4u);
    if (a.watch) {
        ASSERT_TRUE(soon([&] { return a.watch->newest() && b.watch->newest(); }));
    }
    Instance* instances[] = {&a, &b};

    std::mutex mutex;
    std::vector<std::int64_t> acknowledged;
    std::atomic<int> missing{0}, twice{0}, unlike{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            for (int i = 0; i < kRuns; ++i) {
                std::vector<std::int64_t> before;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    before = acknowledged;
                }
                std::string tag = std::to_string(c) + "-" + std::to_string(i);
                Sent sent{"P" + tag, 100 + c * kRuns + i, "digest-" + tag};
                std::vector<Answer> answers;
                if (i % 4 == 3) {  // the same body to both at once
                    auto first = submitTo(a, sent), second = submitTo(b, sent);
                    answers = {first.get(), second.get()};
                    if (answers[0].stored.id != answers[1].stored.id) ++unlike;
                    if (answers[0].stored.duplicate == answers[1].stored.duplicate) ++twice;
                } else {
                    answers = {submitTo(*instances[(c + i) % 2], sent).get()};
                }
                for (const Answer& answer : answers) {
                    if (!answer.tables) continue;
                    if (!holds(*answer.tables, answer.stored.id)) ++missing;
                    for (std::int64_t id : before)
                        if (!holds(*answer.tables, id)) ++missing;
                }
                std::lock_guard<std::mutex> lock(mutex);
                acknowledged.push_back(answers[0].stored.id);
            }
        });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(missing, 0) << "answers whose tables miss a run acknowledged before they were sent";
    EXPECT_EQ(unlike, 0) << "a body sent to both instances got two runs";
    EXPECT_EQ(twice, 0) << "not exactly one of the two answers is the duplicate";
    EXPECT_EQ(a.store->count(), kClients * kRuns);

    // Once quiet, both hold exactly what the database holds.
    std::int64_t last = a.store->revision();
    std::string rebuilt = TableCache(*a.store, kTable).get(kNoon)->json();
    for (Instance* in : instances) EXPECT_EQ(in->cache->atLeast(last, kNoon)->json(), rebuilt);
}

// The server stops its queue before its refresher, which answers whoever still waits as it
// stops: a batch whose tables were still to come when the queue went is answered then.
TEST_P(ServerTables, ABatchWhoseTablesComeAfterTheQueueIsGoneIsStillAnswered) {
    open(false);
    // The refresher's thread is held in a reader's answer, so that the batch's tables wait behind it.
    std::promise<void> holding, release;
    std::shared_future<void> released = release.get_future().share();
    refresher->current(now, [&holding, released](std::shared_ptr<const Tables>, const std::string&) {
        holding.set_value();
        released.wait();
    });
    holding.get_future().wait();
    store->ban({"name", "NOBODY"});  // a change beside the batch: its tables cannot be ranked in

    std::promise<Answer> answered;
    std::future<Answer> answer = answered.get_future();
    NewRun run;
    run.run = {"ACE", 3, 1500, "v1.6.0", 2.5, "", "{}"};
    run.address = "127.0.0.1";
    run.digest = "late";
    queue->submit(run,
                  [&answered](const StoredRun* stored, std::shared_ptr<const Tables> tables, const std::string& error) {
                      EXPECT_TRUE(stored) << error;
                      answered.set_value({stored ? *stored : StoredRun{}, tables});
                  });
    queue.reset();  // the run is stored; its answer waits for the refresher
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    release.set_value();
    refresher.reset();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    Answer got = answer.get();
    ASSERT_TRUE(got.tables);
    EXPECT_TRUE(holds(*got.tables, got.stored.id));
}

TEST(ServerAnnouncement, EntriesComeBackAsTheyWereAndOversizedOrForeignTextIsRefused) {
    std::vector<ScoreEntry> added = {{41, "ACE", 3, 1500, kNoon, false},
                                     {42, "a \"b\\c, d;", 12, 99999, kNoon, false},
                                     {43, "\xc3\xa9l\xc3\xa8ve \xe2\x98\x85", 1, 30, kNoon, false}};
    for (size_t n : {size_t{0}, size_t{1}, added.size()}) {
        std::vector<ScoreEntry> some(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(n));
        auto text = announcement(some);
        ASSERT_TRUE(text);
        auto back = announced(*text);
        ASSERT_TRUE(back) << *text;
        ASSERT_EQ(back->size(), n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ((*back)[i].id, some[i].id);
            EXPECT_EQ((*back)[i].name, some[i].name);
            EXPECT_EQ((*back)[i].level, some[i].level);
            EXPECT_EQ((*back)[i].score, some[i].score);
            EXPECT_EQ((*back)[i].submitted_at, kNoon);
        }
    }
    std::vector<ScoreEntry> many(200, {1234567, "SIXTEEN BYTES 16", 999, 2000000000, kNoon, false});
    EXPECT_FALSE(announcement(many)) << "a notification holds less than 8000 bytes";
    for (const char* text : {"", "x", "5 1,2", "5 1,2,3,zz", "5 1,2,3,414", "5 1,2,3,41 "})
        EXPECT_FALSE(announced(text)) << text;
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

// Duplicates are found through a hash index on the digest; a database whose B-tree came from an
// earlier server loses it when a new one opens it, and its stored bodies are still duplicates.
TEST(ServerPostgresDigests, AnEarlierDatabaseIsUpgradedAndItsBodiesAreStillFoundThroughTheIndex) {
    support::TempDir dir;
    std::string target = freshDatabase("postgresql", dir, "digests");
    if (target.empty()) GTEST_SKIP() << "no PostgreSQL here: ctest starts one (tests/postgres_fixture.sh)";
    std::string error;
    auto sent = [](const std::string& digest) {
        NewRun run;
        run.run = {"ACE", 3, 1500, "v1.6.0", 2.5, "", "{}"};
        run.address = "127.0.0.1";
        run.digest = digest;
        return run;
    };
    std::int64_t first = 0;
    {
        auto store = ScoreStore::open(target, &error);
        ASSERT_TRUE(store) << error;
        pqxx::connection db(target);
        pqxx::nontransaction(db).exec(
            "DROP INDEX runs_by_digest_hash; CREATE INDEX runs_by_digest ON runs (digest, submitted_at)");
        first = store->addAll({sent("body-1")}, kNoon, 0).at(0).id;
    }
    auto store = ScoreStore::open(target, &error);
    ASSERT_TRUE(store) << error;
    pqxx::connection db(target);
    pqxx::nontransaction work(db);
    std::string indexes;
    for (const auto& row :
         work.exec("SELECT indexdef FROM pg_indexes WHERE tablename = 'runs' AND indexdef LIKE '%digest%'"))
        indexes += row[0].as<std::string>() + "\n";
    EXPECT_EQ(indexes, "CREATE INDEX runs_by_digest_hash ON public.runs USING hash (digest)\n");
    // What the batch statement asks for every run, as the planner would serve it from a large table.
    work.exec("SET enable_seqscan = off");
    std::string plan;
    for (const auto& row :
         work.exec("EXPLAIN SELECT 1 FROM runs AS r WHERE r.digest = 'body-1' AND r.submitted_at >= 0"))
        plan += row[0].as<std::string>() + "\n";
    EXPECT_NE(plan.find("Index Scan using runs_by_digest_hash"), std::string::npos) << plan;

    auto again = store->addAll({sent("body-1"), sent("body-2")}, kNoon + 60, 0);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(again[0].duplicate);
    EXPECT_EQ(again[0].id, first);
    EXPECT_FALSE(again[1].duplicate);
    EXPECT_GT(again[1].id, first);
    EXPECT_EQ(store->count(), 2);
}

}  // namespace
