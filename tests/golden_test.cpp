// Golden runs: from the same clock, seeds and input the game plays the same, digest for digest,
// in every build. HALCYRA_RECORD_GOLDENS=1 (scripts/record-goldens) records them afresh instead.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "support/GoldenFile.h"
#include "support/GoldenRun.h"
#include "support/TempDir.h"
#include "world/WorldDigest.h"

using support::GoldenFacts;
using support::GoldenFile;
using support::GoldenScenario;

namespace {

struct Golden {
    GoldenScenario scenario;
    bool through_shops_and_a_revive = false;  // what the scenario was chosen to cover
};

// Normal play from three clocks (the first one ends in a game over and the bot starts again),
// a daily challenge with a fixed key, and a run through the shop to a revive.
const Golden kGoldens[] = {
    {{"new-game-1700003988", 1700003988, 2400}},    {{"new-game-1700009970", 1700009970, 2400}},
    {{"new-game-1700022931", 1700022931, 2400}},    {{"daily-2024-03-15", 1710460800, 2700, "2024-03-15"}},
    {{"shops-and-revive", 1700000000, 3300}, true},
};

void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.scenario.name; }

bool recording() {
    const char* value = std::getenv("HALCYRA_RECORD_GOLDENS");
    return value && std::string(value) == "1";
}

class GoldenRuns : public ::testing::TestWithParam<Golden> {};

}  // namespace

TEST_P(GoldenRuns, ReplayDigestForDigest) {
    const GoldenScenario& scenario = GetParam().scenario;
    std::string reason;
    std::optional<GoldenFile> recorded;
    if (!recording()) {
        recorded = GoldenFile::read(scenario.path(), &reason);
        ASSERT_TRUE(recorded) << reason;
    }
    GoldenFacts facts;
    GoldenFile played = support::play_golden(scenario, &facts);
    if (!recording()) {
        std::string difference = support::compare_golden(*recorded, played);
        EXPECT_TRUE(difference.empty()) << scenario.name << ": " << difference;
    }
    if (GetParam().through_shops_and_a_revive) {
        ASSERT_TRUE(facts.first_shop >= 0 && facts.first_revive > facts.first_shop)
            << scenario.name << " no longer goes through a shop and then a revive: choose another clock";
    }
    if (recording()) std::ofstream(scenario.path(), std::ios::binary) << played.text();
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRuns, ::testing::ValuesIn(kGoldens), [](const auto& info) {
    std::string name = info.param.scenario.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

namespace {

// Two records of a real short run, as the recorder writes them.
GoldenFile short_run() { return support::play_golden({"short", 1700000000, 600}); }

GoldenFile::Record& record_at(GoldenFile& file, long long frame) {
    for (auto& record : file.records)
        if (record.frame == frame) return record;
    throw std::out_of_range("no record of frame " + std::to_string(frame));
}

}  // namespace

// The same scenario twice in one process: nothing left over from the first run (the C library
// generator, a counter, a cache) may move the second.
TEST(GoldenRun, ASecondPlayInTheSameProcessMatchesTheFirst) {
    GoldenFile first = short_run();
    ASSERT_EQ(first.records.size(), 20u);
    EXPECT_EQ(support::compare_golden(first, short_run()), "");
}

TEST(GoldenRun, TheFirstDifferingRecordIsNamedWithItsFrameWaveAndField) {
    GoldenFile recorded = short_run();
    GoldenFile played = recorded;
    auto& at_300 = record_at(played, 300).digest;
    at_300.values[WorldDigest::Score] += 5;
    at_300.values[WorldDigest::GameplayDraws] += 1;
    record_at(played, 330).digest.values[WorldDigest::Cash] += 1;
    std::string wave = std::to_string(at_300[WorldDigest::WaveId]);
    std::string draws = std::to_string(record_at(recorded, 300).digest[WorldDigest::GameplayDraws]);
    EXPECT_EQ(support::compare_golden(recorded, played), "frame 300 (wave " + wave + "): gameplay_draws is " +
                                                             std::to_string(std::stoll(draws) + 1) + ", recorded " +
                                                             draws + " (also score); the run agreed up to frame 270");

    played = recorded;
    played.records.pop_back();
    EXPECT_EQ(support::compare_golden(recorded, played), "recorded 20 digests, the run made 19");
    played = recorded;
    played.scenario = "another";
    EXPECT_NE(support::compare_golden(recorded, played).find("re-record with scripts/record-goldens"),
              std::string::npos);
}

TEST(GoldenFile, WrittenAndReadBackItIsTheSame) {
    GoldenFile file = short_run();
    std::string reason;
    auto read = GoldenFile::parse(file.text(), &reason);
    ASSERT_TRUE(read) << reason;
    EXPECT_EQ(read->scenario, file.scenario);
    EXPECT_EQ(read->every, file.every);
    ASSERT_EQ(read->records.size(), file.records.size());
    for (size_t i = 0; i < file.records.size(); ++i) {
        EXPECT_EQ(read->records[i].frame, file.records[i].frame);
        EXPECT_EQ(read->records[i].digest, file.records[i].digest) << i;
    }
}

// A missing, damaged or foreign file fails the test with one line saying why, never a crash.
TEST(GoldenFile, ABadFileGivesAOneLineReason) {
    support::TempDir dir;
    const std::string good = short_run().text();
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    auto without_last_line = good.substr(0, good.rfind("end "));
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "not a golden file"},
        {"another kind of file", "{\"wave_id\": 3}\n", "not a golden file"},
        {"another version", replaced("halcyra-golden 1", "halcyra-golden 2"),
         "golden file version 2, this build reads version 1"},
        {"other digest fields", replaced(" lives\n", " lives kills\n"), "damaged header"},
        {"no records, no end", good.substr(0, good.find("\n30 ") + 1), "truncated after 0 records (no end line)"},
        {"cut after a record", without_last_line, "truncated after 20 records (no end line)"},
        {"cut inside a record", good.substr(0, good.find("\n60 ") + 12), "record 2: ends after"},
        {"a wrong count", replaced("end 20", "end 21"), "the end line counts 21 records, the file holds 20"},
        {"a field that is no number", replaced("\n30 ", "\n30 x"), "record 1: wave_id is not a number"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(GoldenFile::read(dir.write("golden.txt", c.text), &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
    }
    std::string reason;
    EXPECT_FALSE(GoldenFile::read(dir.file("absent.txt"), &reason));
    EXPECT_NE(reason.find("cannot open"), std::string::npos) << reason;
    // cut anywhere before its end line, the file is refused
    for (size_t length = 0; length < good.size() - 2; ++length)
        EXPECT_FALSE(GoldenFile::parse(good.substr(0, length), &reason)) << length;
}
