// The score server's replies: the three online tables and the remote configuration.
#include "meta/DailyKey.h"
#include "scores_fixture.h"

namespace {

// A table of `count` entries named N<i>, level i + 1, score 1000 - i; `own` is the player's.
std::string table_json(int count, int own = -1) {
    Json::Value table(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value entry;
        entry["name"] = "N" + std::to_string(i);
        entry["level"] = i + 1;
        entry["score"] = 1000 - i;
        if (i == own) entry["c"] = 1;
        table.append(entry);
    }
    return Json::FastWriter().write(table);
}

// The arguments are pasted in as raw JSON and not as quoted strings, so a test can pass a
// malformed table. A table left out is an empty list.
std::string scores_reply(const std::string& weekly, const std::string& alltime = "[]",
                         const std::string& daily = "[]") {
    return R"({"day": "2026-12-23", "weekly": )" + weekly + R"(, "alltime": )" + alltime + R"(, "daily": )" + daily +
           "}";
}

}  // namespace

// Starts on the game over screen, because a reply is ignored on screens that do not show scores,
// and with the run ACE, level 7, score 321, which some tests expect in the last row.
struct OnlineScores : ScoresFixture {
    void SetUp() override {
        ScoresFixture::SetUp();
        node->change_state(STATE_GAME_OVER);
        end_run("ACE", 7, 321);
    }
    // Calls the handler directly, so the tables are built by the time this returns and no frames
    // have to be stepped.
    void receive(const std::string& body) { node->onScoresReceived(nullptr, reply(200, body)); }
};

TEST_F(OnlineScores, ThreeWeeklyEntriesGiveThreeRowsAndNinetySevenEmptyOnes) {
    // The types are mixed on purpose: the second entry gives its numbers as text and the third
    // gives its name as a number.
    receive(R"({"day": "2026-12-23", "weekly": [{"name": "AL", "level": 12, "score": 5000},
               {"name": "BETTY", "level": "9", "score": "4000"}, {"name": 77, "level": 3, "score": 10}]})");
    auto shown = rows(node->scores.weekly_text);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown[0], "001     AL  0012  0000005000");
    EXPECT_EQ(shown[1], "002  BETTY  0009  0000004000");  // numbers given as text look the same
    EXPECT_EQ(shown[2], "003     77  0003  0000000010");
    EXPECT_EQ(shown[3], "004      -  0000  0000000000");
    EXPECT_EQ(shown[99], "100      -  0000  0000000000");
    EXPECT_EQ(rows(node->scores.alltime_text).size(), 100u);  // absent tables are all empty rows
    EXPECT_EQ(node->run.day, "2026-12-23");
    EXPECT_TRUE(node->scores.scores_received);
    EXPECT_TRUE(printed_has("done\n"));
}

// A hostile server's texts are cut to a field's length before any label lays them out.
TEST_F(OnlineScores, LongTextsFromTheServerAreCutToTheirField) {
    const std::string name(10000, 'N'), score = "9" + std::string(9999, '0');
    Json::Value entry;
    entry["name"] = name;
    // The first character takes two bytes in UTF-8. The limit of 16 counts characters, so it stays
    // whole with 15 digits after it, 17 bytes in all.
    entry["level"] = "\xC3\xA9" + std::string(50, '1');  // cut on a character, never inside one
    entry["score"] = score;
    Json::Value table(Json::arrayValue);
    for (int i = 0; i < 100; ++i) table.append(entry);
    receive(scores_reply(Json::FastWriter().write(table)));
    auto shown = rows(node->scores.weekly_text);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown[0],
              "001  " + name.substr(0, 16) + "  \xC3\xA9" + std::string(15, '1') + "  " + score.substr(0, 16));
    // A row comes to 60 bytes: 5 for the rank, 16 and 2 for the name, 17 and 2 for the level, 16
    // for the score and 2 line breaks. The bound of 64 leaves a little room.
    EXPECT_LT(node->scores.weekly_text.size(), 100u * 64);
}

TEST_F(OnlineScores, ThePlayersOwnEntryIsMarkedAndScrolledTo) {
    // Index 39 is row 40, and the scroll follows the same rule as in the local table: 1 - (39 - 2)
    // * 0.01 = 0.63. The all-time table is empty here and stays at the top.
    receive(scores_reply(table_json(100, 39)));
    auto shown = rows(node->scores.weekly_text);
    EXPECT_EQ(shown[38], "039    N38  0039  0000000962");
    EXPECT_EQ(shown[39], "***    N39  0040  0000000961");
    EXPECT_EQ(shown[99], "100    N99  0100  0000000901");  // an own entry leaves the last row alone
    EXPECT_FLOAT_EQ(node->scores.weekly_scroll, 0.63f);
    EXPECT_FLOAT_EQ(node->scores.alltime_scroll, 1.0f);
}

TEST_F(OnlineScores, WithoutAnOwnEntryTheLastRowShowsTheRunAtTheEndOfARunOnly) {
    // The tail columns say whether the hundredth row is given to the run. The weekly and all-time
    // tables always agree, so they share one column.
    struct Case {
        bool from_menu, daily_mode;
        bool weekly_tail, daily_tail;
    };
    const Case cases[] = {
        {false, false, true, true},
        {true, false, false, false},
        {false, true, false, true},  // a daily run still ends the daily table with itself
    };
    // All 100 places are filled by others and no entry is the player's own, so the run can be seen
    // only by taking the place of N99.
    std::string full = table_json(100);
    for (const Case& c : cases) {
        node->scores.scores_from_menu = c.from_menu;
        node->run.daily_mode = c.daily_mode;
        receive(scores_reply(full, full, full));
        SCOPED_TRACE(testing::Message() << "menu " << c.from_menu << " daily " << c.daily_mode);
        const std::string run_row = "***    ACE  0007  0000000321", entry_row = "100    N99  0100  0000000901";
        EXPECT_EQ(rows(node->scores.weekly_text)[99], c.weekly_tail ? run_row : entry_row);
        EXPECT_EQ(rows(node->scores.alltime_text)[99], c.weekly_tail ? run_row : entry_row);
        EXPECT_EQ(rows(node->scores.daily_text)[99], c.daily_tail ? run_row : entry_row);
        EXPECT_FLOAT_EQ(node->scores.weekly_scroll, c.weekly_tail ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(node->scores.daily_scroll, c.daily_tail ? 0.0f : 1.0f);
        // Row 99 is the same in each case: only the hundredth is ever given up.
        EXPECT_EQ(rows(node->scores.weekly_text)[98], "099    N98  0099  0000000902");
    }
}

TEST_F(OnlineScores, AReplyOnAnotherScreenIsIgnored) {
    node->change_state(STATE_MENU);
    // Values no reply could produce, so the slightest write to the tables or their scroll would
    // show.
    node->scores.weekly_text = "kept";
    node->scores.weekly_scroll = 0.5f;
    receive(scores_reply(table_json(3)));
    EXPECT_EQ(node->scores.weekly_text, "kept");
    EXPECT_FLOAT_EQ(node->scores.weekly_scroll, 0.5f);
    EXPECT_FALSE(node->scores.scores_received);
}

TEST_F(OnlineScores, FailuresPrintTheirLineAndLeaveEmptyTablesOrThoseBuiltSoFar) {
    // printed is null where no line is checked. The row counts are those left after the failure,
    // without the filling up to 100 that a good reply gets.
    struct Case {
        const char* what;
        std::shared_ptr<engine::HttpResponse> response;
        const char* printed;
        bool received;
        size_t weekly_rows, daily_rows;
    };
    auto failed = reply(0, "");
    failed->error = "Connection refused";
    // The first weekly entry is good and the second carries a mark that is no number. Processing
    // stops there: one weekly row remains, and the daily table is never reached although its five
    // entries are good.
    auto wrong_c = scores_reply(R"([{"name": "A", "level": 1, "score": 9}, {"name": "B", "c": "me"}])", table_json(5));
    const Case cases[] = {
        {"no response", nullptr, nullptr, false, 0, 0},
        {"failed exchange", failed, "Response failed: Connection refused\n", true, 0, 0},
        {"server error", reply(500, "oops"), "Response failed: ", true, 0, 0},
        {"not JSON", reply(200, "<html>"), "Failed to parse scores\n", true, 0, 0},
        {"nested past the reader's depth limit", reply(200, std::string(5000, '[')), "Failed to parse scores\n", true,
         0, 0},
        {"a mark that is not a number", reply(200, wrong_c), "Failed processing scores: ", true, 1, 0},
        {"tables that are objects", reply(200, R"({"weekly": {"a": 1}})"), "Failed processing scores: ", true, 0, 0},
        {"a reply that is a list", reply(200, "[1, 2]"), "Failed processing scores: ", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old text has no row ending, so rows() would report it: each failure, even a missing
        // response, must clear the tables first.
        node->scores.weekly_text = node->scores.daily_text = "old";
        node->scores.scores_received = false;
        // The output is emptied so that a line printed by an earlier case cannot satisfy this one.
        session.platform.clearOutput();
        node->onScoresReceived(nullptr, c.response);
        if (c.printed) {
            EXPECT_TRUE(printed_has(c.printed)) << session.printed();
        }
        // All failures except the missing response count as received, so the screen does not go on
        // waiting for a reply that has already failed.
        EXPECT_EQ(node->scores.scores_received, c.received);
        EXPECT_EQ(rows(node->scores.weekly_text).size(), c.weekly_rows);
        EXPECT_EQ(rows(node->scores.daily_text).size(), c.daily_rows);
        EXPECT_FLOAT_EQ(node->scores.weekly_scroll, 1.0f);
    }
}

TEST_F(OnlineScores, ARealReplyRedrawsTheScreenAndStopsTheRing) {
    // The start-up request has to be answered first, or the request for the scores would not reach
    // the transport.
    answer_config();
    node->change_state(STATE_SCORES);
    node->show_scores();
    // A few frames are needed before the first particles of the ring appear.
    session.frames(8);
    EXPECT_FALSE(level->particles.empty()) << "the ring turns while the tables are awaited";
    auto& http = *session.platform.http;
    // The count runs from the launch, so the second request is the one for the scores.
    ASSERT_TRUE(http.waitForRequests(2));
    http.answer(200, scores_reply(table_json(2, 1)));
    ASSERT_TRUE(wait_until([&] { return node->scores.scores_received; }));
    // The label on screen is checked, not just the stored text: the reply must redraw what the
    // player is already looking at.
    EXPECT_EQ(rows(node->scores.table_label->getString())[1], "***     N1  0002  0000000999");
    // Long enough for the particles already in flight to die out, so an empty list means that no
    // new ones were added.
    session.frames(60);
    EXPECT_TRUE(level->particles.empty()) << "no new ring particles once the reply is in";
}

// Stays on the menu, where a launch begins. receive() hands the reply straight to the handler and
// leaves the pending start-up request alone, while the last test goes through the client.
struct RemoteConfig : ScoresFixture {
    void receive(const std::string& body) { node->onConfigReceived(nullptr, reply(200, body)); }
    const std::string day = "2026-12-23";
    std::string config() const {
        return R"({"display_advertising": true, "day": ")" + day + R"(", "message": "Double cash today"})";
    }
};

TEST_F(RemoteConfig, OnTheMenuTheMessageShowsAndTheDailyPageIsRebuilt) {
    ASSERT_EQ(node->state(), STATE_MENU);
    // Counted before the reply, because the check below is on the one button that the reply adds.
    size_t widgets = node->buttons.size();
    receive(config());
    EXPECT_TRUE(node->menu.display_advertising);
    EXPECT_EQ(node->run.day, day);
    EXPECT_EQ(node->menu.message, "Double cash today");
    EXPECT_EQ(node->hud.message_label->getString(), "Double cash today");
    EXPECT_TRUE(node->run.daily_available);
    EXPECT_EQ(node->buttons.size(), widgets + 1);  // a fresh page button
    EXPECT_TRUE(node->menu.config_received);
    EXPECT_TRUE(printed_has("config received\nresponse code: 200\n"));
}

TEST_F(RemoteConfig, ThreeAttemptsWithTheDayLeaveTheChallengeUnavailable) {
    // The limit lies between 2 and 3: two attempts still leave one, three use up the day.
    for (int attempts : {0, 2, 3}) {
        // Cleared each round, so a true below can come only from this reply and not from the round
        // before.
        node->run.daily_available = false;
        engine::settings().setInt(daily_attempts_key(day), attempts);
        engine::settings().setInt(day, 0);  // a bare-day setting is not the counter
        receive(config());
        EXPECT_EQ(node->run.daily_available, attempts <= 2) << attempts << " attempts";
        EXPECT_TRUE(node->menu.config_received);
    }
}

TEST_F(RemoteConfig, AMessageOf200000CharactersIsCutBeforeTheMenuShowsIt) {
    // The message is cut to 200 characters before it is stored, so the label and the stored text
    // agree and the label never has to break up the long one.
    receive(R"({"day": "2026-12-23", "message": ")" + std::string(200000, 'W') + R"("})");
    EXPECT_EQ(node->menu.message, std::string(200, 'W'));
    EXPECT_EQ(node->hud.message_label->getString(), node->menu.message);
    EXPECT_LE(node->hud.message_label->lineCount(), 4);
}

// The day key becomes a settings key, a seed and a form field: what is not a date is refused,
// with the reason logged, and the day already known stays.
TEST_F(RemoteConfig, ADayThatIsNotADateIsRefused) {
    // A date with something attached, a text that is no date, a broken UTF-8 sequence, digits
    // grouped wrongly, and a very long number. The third is split into two literals because the B
    // would otherwise be read as part of the hex escape.
    const std::string refused[] = {"2026-12-23&daily=x", "daily:../../save",
                                   "A\xc3"
                                   "B",
                                   "2026-1-230", std::string(200000, '9')};
    for (const std::string& bad : refused) {
        // Only the first 20 characters go into the trace, as the last text has 200000.
        SCOPED_TRACE(bad.substr(0, 20));
        node->run.day = day;
        session.platform.clearOutput();
        receive(R"({"message": "hi", "day": ")" + bad + R"("})");
        EXPECT_EQ(node->run.day, day);
        // Only the day is refused; the rest of the same configuration still takes effect.
        EXPECT_EQ(node->menu.message, "hi");
        EXPECT_TRUE(session.logged("is not a date"));
        // The scores reply also carries a day and is checked too. It is looked at only on a score
        // screen, so the test goes there and then back to the menu for the next round.
        node->change_state(STATE_SCORES);
        node->onScoresReceived(nullptr, reply(200, R"({"weekly": [], "day": ")" + bad + R"("})"));
        node->change_state(STATE_MENU);
        EXPECT_EQ(node->run.day, day);
    }
    // An empty day is the exception among texts that are not dates: it is accepted and clears the
    // day already known.
    receive(R"({"day": ""})");  // a server without a daily challenge
    EXPECT_EQ(node->run.day, "");
}

TEST_F(RemoteConfig, AwayFromTheMenuNothingIsDrawn) {
    node->change_state(STATE_PLAYING);
    // Emptied first, so any text written to the label during play would be noticed.
    node->hud.message_label->setString("");
    size_t widgets = node->buttons.size();
    receive(config());
    // The values are taken over on any screen, so the menu has them later. Only the label and the
    // buttons wait.
    EXPECT_EQ(node->menu.message, "Double cash today");
    EXPECT_EQ(node->hud.message_label->getString(), "");
    EXPECT_EQ(node->buttons.size(), widgets);
    EXPECT_TRUE(node->run.daily_available);
}

TEST_F(RemoteConfig, FailuresPrintTheirLineAndKeepWhatWasSetBeforeTheError) {
    // received is false when there was nothing to process and true once a parsed reply has been
    // worked on, even if that work then failed. This differs from the scores, where a text that
    // does not parse also counts as received.
    struct Case {
        const char* what;
        std::shared_ptr<engine::HttpResponse> response;
        const char* printed;
        bool received, advertising;
    };
    auto failed = reply(0, "");
    failed->error = "timed out";
    // In the case of the message that is a list, the advertising flag is read before the message
    // fails and so keeps its new value. A reply that is itself a list fails before anything is
    // set.
    const Case cases[] = {
        {"no response", nullptr, "config received\n", false, false},
        {"failed exchange", failed, "response code: 0\nResponse failed: timed out\n", false, false},
        {"not JSON", reply(200, "{"), "Failed to parse config\n", false, false},
        {"nested past the reader's depth limit", reply(200, std::string(5000, '[')), "Failed to parse config\n", false,
         false},
        {"a message that is a list", reply(200, R"({"display_advertising": true, "message": [1]})"),
         "Failed processing config: ", true, true},
        {"a reply that is a list", reply(200, "[true]"), "Failed processing config: ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags are cleared for each case, because the ones near the end set them.
        node->menu.config_received = false;
        node->menu.display_advertising = false;
        session.platform.clearOutput();
        node->onConfigReceived(nullptr, c.response);
        EXPECT_TRUE(printed_has(c.printed)) << session.printed();
        EXPECT_EQ(node->menu.config_received, c.received);
        EXPECT_EQ(node->menu.display_advertising, c.advertising);
        // No case gets as far as opening the daily challenge, so a failed configuration leaves it
        // closed.
        EXPECT_FALSE(node->run.daily_available);
    }
}

TEST_F(RemoteConfig, TheStartUpRequestIsAnsweredThroughTheClient) {
    // The launch itself sends this request, so the test only has to wait for it and does not start
    // it.
    auto& http = *session.platform.http;
    ASSERT_TRUE(http.waitForRequests(1));
    EXPECT_EQ(http.requests()[0].request.url, "/config");
    http.answer(200, config());
    // The reply crosses from the client to the game between frames, so frames must be stepped
    // until it arrives.
    ASSERT_TRUE(wait_until([&] { return node->menu.config_received; }));
    EXPECT_EQ(node->hud.message_label->getString(), "Double cash today");
}
