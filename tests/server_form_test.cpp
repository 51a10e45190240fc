// The score server's reading of a submission, its digest and its day key.
#include <gtest/gtest.h>

#include "meta/MD5.h"
#include "server/DayKey.h"
#include "server/Submission.h"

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
        {head + kAceDailyHash + "&time_played=2.500000&daily=2026-12-23&ship={}", "2026-12-23", "{}"},
        // JSON strings inside the ship may hold the separators, even whole fake fields.
        {head + kAceHash + "&time_played=2.500000&ship={\"a\":\"&score=9&daily=2026-01-01&ship==\"}", "",
         "{\"a\":\"&score=9&daily=2026-01-01&ship==\"}"},
        {head + kAceHash + "&time_played=2.500000&ship=", "", ""},
        // The game writes lower case; a digest in upper case is the same digest.
        {head + "7716DAFB295553F58601503958D90F39&time_played=2.500000&ship={}", "", "{}"},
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
        std::string body =
            "name=" + c.sent + "&level=3&score=1500&version=v1.6.0&hash=" + hash + "&time_played=2.500000&ship={}";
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
