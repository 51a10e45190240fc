// The SQLite file's write-ahead log is copied back by a thread of its own, not by the commit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/SqliteDatabase.h"
#include "server/WalCheckpointer.h"
#include "support/TempDir.h"

namespace {

using server::SqliteDatabase;
using server::WalCheckpointer;

TEST(SqliteCheckpoints, TheLogIsCopiedBackByItsOwnThreadAndNothingIsLost) {
    support::TempDir dir;
    const std::string path = dir.file("scores.sqlite");
    const std::string ship(2000, 's');  // a stored run's ship text
    constexpr int kRuns = 3000;  // ~6 MB of rows: well past the log size that asks for a copy
    {
        SqliteDatabase db(path);
        std::shared_ptr<WalCheckpointer> checkpointer = WalCheckpointer::forFile(path);
        ASSERT_EQ(checkpointer, WalCheckpointer::forFile(path)) << "one per file, shared by its connections";
        for (int batch = 0; batch < kRuns / 100; ++batch) {
            db.begin();
            for (int i = 0; i < 100; ++i)
                db.query("INSERT INTO runs (name, level, score, version, time_played, ship, submitted_at)"
                         " VALUES ('p', 1, $1, '1', 1.0, $2, 0)",
                         {std::int64_t{batch * 100 + i}, ship});
            db.commit();
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (checkpointer->done() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(checkpointer->done(), 1);
    }
    SqliteDatabase reopened(path);
    EXPECT_EQ(reopened.query("SELECT COUNT(*) FROM runs", {}).at(0).at(0).value_or(""), std::to_string(kRuns));
}

TEST(SqliteCheckpoints, AnInMemoryDatabaseNeedsNone) {
    SqliteDatabase db(":memory:");
    db.begin();
    db.query("INSERT INTO meta (key, value) VALUES ('x', 1)", {});
    db.commit();
    EXPECT_EQ(db.query("SELECT value FROM meta WHERE key = 'x'", {}).at(0).at(0).value_or(""), "1");
}

}  // namespace
