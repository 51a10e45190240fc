// The score server's reading of a submission, its digest, its day key and what a run can reach.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>

#include "meta/MD5.h"
#include "server/DayKey.h"
#include "server/RunLimits.h"
#include "server/Submission.h"
#include "server/TableCache.h"

using namespace server;

namespace {

// The design's example run: ACE reached wave 3 with 1500 points after 2.5 minutes.
const char* const kAceHash = "7716dafb295553f58601503958d90f39";
const char* const kAceDailyHash = "c0fb2c552581d8d19ac02cafd64e1e7a";  // the same run on 2026-12-23

}  // namespace

TEST(ServerForm, DigestsAreStandardMd5InLowerCaseHex) {
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(md5(checkText("ACE", "3", "1500", "v1.6.0", "2.500000", "")), kAceHash);
    EXPECT_EQ(checkText("ACE", "3", "1500", "v1.6.0", "2.500000", ""),
              "name=ACE&level=3&score=1500&version=v1.6.0&time_played=\"2.500000\"");
    EXPECT_EQ(checkText("ACE", "3", "1500", "v1.6.0", "2.500000", "2026-12-23"),
              "name=ACE&level=3&score=1500&version=v1.6.0&time_played=\"2.500000\"&daily=2026-12-23");
}

TEST(ServerForm, ReadsBothFormsWithTheShipRunningToTheEnd) {
    struct Case {
        std::string body;
        std::string daily;
        std::string ship;
    };
    std::string head = "name=ACE&level=3&score=1500&version=v1.6.0&hash=";
    const Case cases[] = {
        {head + kAceHash + "&time_played=2.500000&ship={\"player\":{}}\n", "", "{\"player\":{}}\n"},
        {head + kAceDailyHash + "&time_played=2.500000&daily=2026-12-23&ship={\"player\":{}}\n", "2026-12-23",
         "{\"player\":{}}\n"},
        // JSON strings inside the ship may hold the separators, even whole fake fields.
        {head + kAceHash + "&time_played=2.500000&ship={\"player\":{\"a\":\"&score=9&daily=2026-01-01&ship==\"}}\n", "",
         "{\"player\":{\"a\":\"&score=9&daily=2026-01-01&ship==\"}}\n"},
        // The game writes lower case; a digest in upper case is the same digest.
        {head + "7716DAFB295553F58601503958D90F39&time_played=2.500000&ship={\"player\":{}}\n", "",
         "{\"player\":{}}\n"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto run = readSubmission(c.body, &error);
        ASSERT_TRUE(run) << c.body << ": " << error;
        EXPECT_EQ(run->name, "ACE");
        EXPECT_EQ(run->level, 3);
        EXPECT_EQ(run->score, 1500);
        EXPECT_EQ(run->version, "v1.6.0");
        EXPECT_DOUBLE_EQ(run->time_played, 2.5);
        EXPECT_EQ(run->daily, c.daily);
        EXPECT_EQ(run->ship, c.ship);
    }
}

TEST(ServerForm, NamesAreTakenAsSentAndCutOnACharacterBoundary) {
    struct Case {
        std::string sent, stored;
    };
    const Case cases[] = {
        {"A&B", "A&B"},  // not percent-encoded by the game, so '&' can be part of a name
        {"A+B%20", "A+B%20"},
        {"SIXTEEN_BYTES_OK", "SIXTEEN_BYTES_OK"},
        {"SEVENTEEN_BYTES_X", "SEVENTEEN_BYTES_"},
        {"\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85Z\xC3\x85",
         "\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85Z"},
        {"ZZ\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85",
         "ZZ\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85"},
    };
    for (const Case& c : cases) {
        std::string hash = md5(checkText(c.sent, "3", "1500", "v1.6.0", "2.500000", ""));
        std::string body = "name=" + c.sent + "&level=3&score=1500&version=v1.6.0&hash=" + hash +
                           "&time_played=2.500000&ship={\"player\":{}}\n";
        std::string error;
        auto run = readSubmission(body, &error);
        ASSERT_TRUE(run) << c.sent << ": " << error;
        EXPECT_EQ(run->name, c.stored);
    }
}

TEST(ServerForm, DayKeyIsTheUtcDate) {
    EXPECT_EQ(dayKey(0), "1970-01-01");
    EXPECT_EQ(dayKey(1798027200), "2026-12-23");  // 12:00 UTC
    EXPECT_EQ(dayKey(1798070399), "2026-12-23");  // 23:59:59 UTC
    EXPECT_EQ(dayKey(1798070400), "2026-12-24");
    EXPECT_EQ(dayKey(1709208000), "2024-02-29");
    EXPECT_TRUE(looksLikeDayKey("2026-12-23"));
    for (const char* text : {"", "2026-1-23", "2026/12/23", "2026-12-233", "yyyy-mm-dd", "2026-12-2 "})
        EXPECT_FALSE(looksLikeDayKey(text)) << text;
}

TEST(ServerForm, DayKeysAreRealCalendarDates) {
    EXPECT_EQ(dayStart("2026-12-23"), std::optional<std::int64_t>(1797984000));
    EXPECT_EQ(dayStart("2024-02-29"), std::optional<std::int64_t>(1709164800));
    for (const char* text : {"2026-02-29", "2026-02-30", "2026-13-01", "2026-00-10", "2026-12-00", "2026-04-31", "x"})
        EXPECT_FALSE(dayStart(text)) << text;
}

TEST(ServerForm, NamesMustShowSomethingAndHideNothing) {
    for (const char* name : {"ACE", "\xC3\x85SA", "\xE5\xB0\x8F\xE6\x98\x8E", "A B", "\xF0\x9F\x9A\x80", "_"})
        EXPECT_TRUE(isDisplayableName(name)) << name;
    const char* hidden[] = {
        "",
        " ",
        "\t",
        "A\x7F",
        "A\xC2\x85",
        "\xE2\x80\x8F",  // RLM
        "\xE2\x81\xA6X",
        "\xEF\xBB\xBFX",
        "X\xE2\x80\xA8",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",  // surrogate, past U+10FFFF
        "\xE3\x85\xA4",
        "\xEF\xBF\xBE",
    };
    for (const char* name : hidden) EXPECT_FALSE(isDisplayableName(name)) << name;
}

// The reach bounds rest on figures taken from the catalogues; a weapon or formation added to
// data/ that goes past them must fail here, not refuse real runs on the server.
TEST(ServerLimits, CatalogueFiguresHoldForTheShippedData) {
    auto read = [](const char* name) {
        std::ifstream in(std::string(HALCYRA_SOURCE_ROOT) + "/data/" + name);
        Json::Value value;
        Json::CharReaderBuilder reader;
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(reader, in, &value, &errors)) << name << ": " << errors;
        return value;
    };
    Json::Value weapons = read("weapons.json")["weapons"];
    ASSERT_GT(weapons.size(), 0u);
    for (const Json::Value& w : weapons) {
        std::int64_t worth = w["cost"].asInt64() * w["max_upgrades"].asInt64();
        EXPECT_GE(mountWorth(w["power"].asInt()), worth) << w["name"].asString();
    }
    const CatalogueLimits& limits = kCatalogueLimits;
    Json::Value paths = read("path.json");
    ASSERT_GT(paths.size(), 0u);
    for (const Json::Value& path : paths) {
        int fixed = 0, endless = 0;
        for (const Json::Value& group : path["ships"]) {
            EXPECT_LE(group["tier"].asInt(), limits.max_tier) << path["name"].asString();
            if (group["qty"].asInt() > 0) {
                fixed += group["qty"].asInt();
            } else {
                ++endless;
                EXPECT_GE(group["separation_delay"].asDouble(), limits.endless_separation) << path["name"].asString();
            }
        }
        EXPECT_LE(fixed, limits.ships_per_formation) << path["name"].asString();
        EXPECT_LE(endless, limits.endless_groups_per_formation) << path["name"].asString();
    }
}

TEST(ServerLimits, BoundsFollowTheRewardRules) {
    // A power 25, tier 3 rammer: 3 x 50 for power and tier, min(4 x 26 + 1, 3000) x 4 x 1.2 =
    // 504 hit points, and 32 mounts of the best weapon of power <= 30 (cost 460, 8 levels).
    EXPECT_DOUBLE_EQ(enemyValueBound(25), 150 + (504 - 50) + 32 * 460 * 8);
    // The first wave pays 30; nothing more without kills.
    EXPECT_DOUBLE_EQ(scoreFloor(1, false), 30);
    EXPECT_DOUBLE_EQ(scoreFloor(1000, true), 40000);  // the daily challenge's first wave
    // Bounds grow with the level and with time, never shrink.
    for (int level : {1, 10, 100, 1000, 5000})
        EXPECT_LT(scoreBound(level, 1, false), scoreBound(level + 1, 1, false)) << level;
    EXPECT_LT(scoreBound(10, 1, false), scoreBound(10, 2, false));
    EXPECT_LT(minutesBound(100, false), minutesBound(1000, false));
    EXPECT_DOUBLE_EQ(minutesBound(1, false), 0);
}

// The reply is assembled from rows written once; it must stay byte for byte what jsoncpp's
// compact writer makes of the whole document, which is what the server always sent.
TEST(ServerReply, TablesTextIsTheJsonWritersOwn) {
    std::vector<ScoreEntry> entries = {{7, "ACE", 3, 1500, 0},
                                       {9, "Q\"\\/x", 1003, 45000, 0, true},
                                       {11, "\xC3\x85\xE5\xB0\x8F\xF0\x9F\x9A\x80", 12, 2147483647, 0}};
    Tables tables;
    tables.day = "2026-12-23";
    tables.alltime = rankedTable(entries);
    tables.daily = rankedTable({entries[1]});
    tables.weekly = rankedTable({});
    for (std::int64_t own : {0, 9, 5}) {  // 5 is in no table
        Json::Value expected(Json::objectValue);
        auto rows = [&](const std::vector<ScoreEntry>& list) {
            Json::Value table(Json::arrayValue);
            for (const ScoreEntry& e : list) {
                Json::Value row(Json::objectValue);
                row["name"] = e.name;
                row["level"] = e.level;
                row["score"] = e.score;
                row["c"] = e.id == own ? 1 : 0;
                row["v"] = e.verified ? 1 : 0;
                table.append(row);
            }
            return table;
        };
        expected["weekly"] = rows({});
        expected["alltime"] = rows(entries);
        expected["daily"] = rows({entries[1]});
        expected["day"] = "2026-12-23";
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        EXPECT_EQ(tablesJson(tables, own), Json::writeString(writer, expected));
        // a submitted run's answer says where its replay goes, in the same key order
        expected["replay"]["id"] = static_cast<Json::Int64>(own);
        expected["replay"]["key"] = "00ff";
        EXPECT_EQ(tablesJson(tables, own, "00ff"), Json::writeString(writer, expected));
    }
}
