// The replays folder: files named by date, mode and score, written whole, and only the most
// recent and the best runs kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/Files.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayStore.h"
#include "support/TempDir.h"

namespace {

replay::Replay run_at(int64_t started_at, int score, replay::RunMode mode = replay::RunMode::NewGame) {
    replay::Replay r;
    r.start.started_at = started_at;
    r.start.mode = mode;
    r.result.score = score;
    r.result.end_frame = 1;
    return r;
}

std::set<std::string> in_folder(const std::string& dir) {
    std::set<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(ReplayStore, NamesAFileByDateModeAndScore) {
    EXPECT_EQ(replay::ReplayStore::file_name(run_at(1710513901, 11689)), "20240315-144501-normal-0011689.hcr");
    EXPECT_EQ(replay::ReplayStore::file_name(run_at(1710460800, 42, replay::RunMode::Daily)),
              "20240315-000000-daily-0000042.hcr");
    EXPECT_EQ(replay::ReplayStore::file_name(run_at(0, 12345678, replay::RunMode::Continued)),
              "19700101-000000-continued-12345678.hcr");
}

// 30 runs, one a minute, their scores out of order: the 20 newest stay, and so do the 10 best
// however old. Nothing half-written is left beside them and each file reads back.
TEST(ReplayStore, KeepsTheTwentyNewestAndTheTenBest) {
    support::TempDir dir;
    replay::ReplayStore store(dir.path() + "/replays");
    std::vector<int> scores;
    for (int i = 0; i < 30; ++i) scores.push_back((i * 37) % 30 * 100);  // every score once, shuffled
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        names.push_back(store.keep(run_at(1710460800 + 60 * i, scores[i])));
        ASSERT_FALSE(names.back().empty());
    }

    std::set<std::string> expected(names.end() - 20, names.end());
    std::vector<int> order(30);
    for (int i = 0; i < 30; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
    for (int i = 0; i < 10; ++i) expected.insert(names[order[i]]);
    ASSERT_LT(expected.size(), 30u) << "the fixture should drop some runs";
    EXPECT_EQ(in_folder(store.dir()), expected);

    std::vector<std::string> newest = store.files();
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.front(), names.back());
    std::string bytes, error;
    ASSERT_TRUE(engine::readFile(store.dir() + "/" + newest.front(), &bytes));
    auto back = replay::decode(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->result.score, scores.back());
}

TEST(ReplayStore, TwoRunsInTheSameSecondWithTheSameScoreAreBothKept) {
    support::TempDir dir;
    replay::ReplayStore store(dir.path());
    std::string first = store.keep(run_at(1710460800, 500));
    std::string second = store.keep(run_at(1710460800, 500));
    EXPECT_EQ(first, "20240315-000000-normal-0000500.hcr");
    EXPECT_EQ(second, "20240315-000000-normal-0000500-2.hcr");
    EXPECT_EQ(in_folder(store.dir()), (std::set<std::string>{first, second}));
}

// A write that cannot happen says so and leaves the file that was there as it was.
TEST(ReplayStore, AFailedWriteLeavesTheOldFile) {
    support::TempDir dir;
    std::string path = dir.write("kept.hcr", "old");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    bool wrote = replay::write_atomically(path, "new");
    ::chmod(dir.path().c_str(), 0700);
    if (::geteuid() != 0) {
        EXPECT_FALSE(wrote);  // root may write anyway
    }
    std::string bytes;
    ASSERT_TRUE(engine::readFile(path, &bytes));
    EXPECT_EQ(bytes, wrote ? "new" : "old");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    replay::ReplayStore nowhere(path + "/inside-a-file");
    EXPECT_EQ(nowhere.keep(run_at(1710460800, 1)), "");
}

}  // namespace
