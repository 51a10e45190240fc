// The local score table: what is read, what is shown, what is kept.
#include "engine/Log.h"
#include "meta/LocalScores.h"
#include "meta/ScoreRows.h"
#include "scores_fixture.h"

using LocalScores = ScoresFixture;

// A row as rows() returns it, without the two line breaks at its end. The dash stands in the name
// column, padded on the left to five characters.
const std::string EMPTY_2 = "002      -  0000  0000000000";

// The widths are minimums: a name is padded to 5 characters, a level to 4 digits and a score to
// 10. Longer values such as LONGNAME or 12345 are kept whole and push the rest of the row to the
// right.
TEST(ScoreRows, RankOrMarkThenNameLevelAndScore) {
    EXPECT_EQ(score_rows::row(score_rows::rank(7), Score{"ACE", 1500, 3}), "007    ACE  0003  0000001500\n\n");
    EXPECT_EQ(score_rows::row(score_rows::kMarked, Score{"LONGNAME", 5, 12345}),
              "***  LONGNAME  12345  0000000005\n\n");
    // The overload for texts takes the rank with its two spaces already attached and pads digits
    // given as text in the same way, so "42" becomes "0042".
    EXPECT_EQ(score_rows::row("100  ", "Bo", "42", "987"), "100     Bo  0042  0000000987\n\n");
    EXPECT_EQ(score_rows::empty(2), EMPTY_2 + "\n\n");
}

// The level plays no part, and equal scores give false both ways round, as std::sort requires of
// its comparison.
TEST(ScoresOrder, HigherScoreFirst) {
    EXPECT_TRUE(compareByScore({"A", 20, 1}, {"B", 10, 9}));
    EXPECT_FALSE(compareByScore({"A", 10, 1}, {"B", 20, 9}));
    EXPECT_FALSE(compareByScore({"A", 10, 1}, {"B", 10, 9}));
}

TEST_F(LocalScores, FirstRunEverIsTheOnlyEntryMarkedThenNinetyNineEmptyRows) {
    end_run("ACE", 3, 1500);
    // The argument true means a run has just ended. With no table stored yet the parse fails and
    // prints its line, and the run is then added to an empty table.
    node->handle_local_scores(true);
    EXPECT_TRUE(printed_has("Failed to parse scores"));
    auto shown = rows(node->scores.local_text);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown[0], "***    ACE  0003  0000001500");
    EXPECT_EQ(shown[1], EMPTY_2);
    EXPECT_EQ(shown[99], "100      -  0000  0000000000");
    // The scroll value is 1 at the top of the list and 0 at the bottom, so a marked first row
    // needs no scrolling.
    EXPECT_FLOAT_EQ(node->scores.local_scroll, 1.0f);
    Json::Value table = stored();
    // The 99 empty rows exist only in the text shown; the stored table holds real entries alone.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0]["name"].asString(), "ACE");
    EXPECT_EQ(table[0]["score"].asInt(), 1500);
    EXPECT_EQ(table[0]["level"].asInt(), 3);
    // the indented style, members in key order
    EXPECT_NE(engine::settings().getString("scores").find("\"level\" : 3,\n"), std::string::npos);
}

// With false the run is still sorted in by its score, here last with 0, but it carries its rank in
// place of the mark.
TEST_F(LocalScores, FromTheMenuTheRunInMemoryIsAnOrdinaryRowAndNothingIsStored) {
    engine::settings().setString("scores", table_of(2, 100));
    std::string before = engine::settings().getString("scores");
    node->scores.scores_from_menu = true;
    end_run("ACE", 0, 0);
    node->handle_local_scores(false);
    auto shown = rows(node->scores.local_text);
    EXPECT_EQ(shown[0], "001     P0  0001  0000000100");
    EXPECT_EQ(shown[1], "002     P1  0002  0000000090");
    EXPECT_EQ(shown[2], "003    ACE  0000  0000000000");
    EXPECT_EQ(shown[3], "004      -  0000  0000000000");
    EXPECT_EQ(engine::settings().getString("scores"), before);
}

TEST_F(LocalScores, StoredEntriesWithTheRunsScoreAreMarkedToo) {
    engine::settings().setString("scores", table_of(5, 100));  // 100, 90, 80, 70, 60
    Json::Value table = stored();
    table[3]["score"] = 80;  // two stored entries with 80
    engine::settings().setString("scores", Json::FastWriter().write(table));
    // The scores are now 100, 90, 80, 80 and 60. The run's 80 joins them, so positions 2 to 4 tie
    // and 60 moves to rank 6. Marking goes by score, which is why the two stored entries are
    // marked as well.
    end_run("ACE", 2, 80);
    node->handle_local_scores(true);
    auto shown = rows(node->scores.local_text);
    EXPECT_EQ(shown[1], "002     P1  0002  0000000090");
    for (int i : {2, 3, 4}) EXPECT_EQ(shown[i].substr(0, 5), "***  ") << shown[i];
    EXPECT_EQ(shown[5], "006     P4  0005  0000000060");
    // A marked row at position i, counted from 0, scrolls to 1 - (i - 2) * 0.01, which is 0.98 for
    // position 4.
    EXPECT_FLOAT_EQ(node->scores.local_scroll, 1.0f - 2 * 0.01f);  // the last marked row, position 4
    EXPECT_EQ(stored().size(), 6u);
}

TEST_F(LocalScores, AtMostOneHundredAndOneStoredEntriesAreRead) {
    // Entries P0 to P149 are stored but reading stops after P100, so with the run 102 are kept.
    // P100 has 100000 - 10 * 100 = 99000 points.
    engine::settings().setString("scores", table_of(150, 100000));
    end_run("ACE", 9, 5);
    node->handle_local_scores(true);
    Json::Value table = stored();
    ASSERT_EQ(table.size(), 102u);
    EXPECT_EQ(table[100]["name"].asString(), "P100");
    EXPECT_EQ(table[101]["name"].asString(), "ACE");
    // every entry gets a row; the hundredth is given to the run
    auto shown = rows(node->scores.local_text);
    ASSERT_EQ(shown.size(), 102u);
    // The run appears twice: here in place of P99, and again at position 101, where its 5 points
    // put it.
    EXPECT_EQ(shown[99], "***    ACE  0009  0000000005");
    EXPECT_EQ(shown[100], "101   P100  0101  0000099000");
    EXPECT_FLOAT_EQ(node->scores.local_scroll, 1.0f - 99 * 0.01f);  // the run's own entry, last of all
}

TEST_F(LocalScores, TheHundredthRowShowsTheRunEvenWhenItRanksHigher) {
    engine::settings().setString("scores", table_of(120, 10000));
    end_run("ACE", 40, 99999);
    node->handle_local_scores(true);
    // The run takes position 0 and moves the others down by one, so position 98 shows P97 with
    // 10000 - 970 = 9030 points. The hundredth row then repeats the run.
    auto shown = rows(node->scores.local_text);
    EXPECT_EQ(shown[0], "***    ACE  0040  0000099999");
    EXPECT_EQ(shown[98], "099    P97  0098  0000009030");
    EXPECT_EQ(shown[99], "***    ACE  0040  0000099999");
    // Giving the last row to the run scrolls to the very bottom, even though its true place is at
    // the top.
    EXPECT_FLOAT_EQ(node->scores.local_scroll, 0.0f);
}

TEST_F(LocalScores, FromTheMenuTheHundredthRowIsAnOrdinaryEntry) {
    engine::settings().setString("scores", table_of(120, 10000));
    node->scores.scores_from_menu = true;
    end_run("ACE", 0, 0);
    node->handle_local_scores(false);
    // Without an ended run nothing takes over the hundredth row, so P99 keeps it with 10000 - 990
    // = 9010 points.
    EXPECT_EQ(rows(node->scores.local_text)[99], "100    P99  0100  0000009010");
    EXPECT_FLOAT_EQ(node->scores.local_scroll, 1.0f);
}

TEST_F(LocalScores, ADailyRunIsNeitherAddedNorMarkedNorStored) {
    engine::settings().setString("scores", table_of(120, 10000));
    std::string before = engine::settings().getString("scores");
    node->run.daily_mode = true;
    // The score equals that of P0 on purpose: marking goes by score, so the first row would be
    // marked if a daily run took part in it.
    end_run("ACE", 1005, 10000);  // as much as the best entry
    node->handle_local_scores(true);
    auto shown = rows(node->scores.local_text);
    ASSERT_EQ(shown.size(), 101u);  // what was read, nothing added
    EXPECT_EQ(shown[0], "001     P0  0001  0000010000");
    EXPECT_EQ(shown[99], "100    P99  0100  0000009010");  // no tail either
    EXPECT_EQ(engine::settings().getString("scores"), before);
}

TEST(LocalScoresRead, AnEntryOfTheWrongShapeEndsTheReading) {
    std::ostringstream printed;
    engine::setOutStream(&printed);
    // The number 7 is not an entry, so reading stops there. A is kept, and the third element is
    // not reached.
    auto entries = local_scores::read(R"([{"name": "A", "score": 5, "level": 1}, 7, {"name": "B"}])");
    auto not_json = local_scores::read("{oops");
    // This is valid JSON but not a list, so it yields no entries although its members look like
    // those of an entry.
    auto object = local_scores::read(R"({"name": "A", "score": 5})");
    // The stream is a local variable, so it must be detached before the first ASSERT, which could
    // leave the test early and let the log point at a destroyed object.
    engine::setOutStream(nullptr);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "A");
    EXPECT_EQ(entries[0].score, 5);
    EXPECT_TRUE(not_json.empty());
    EXPECT_TRUE(object.empty());
    EXPECT_NE(printed.str().find("Failed to parse scores\n"), std::string::npos);
}

TEST_F(LocalScores, ABrokenStoredTableIsReplacedByTheRun) {
    engine::settings().setString("scores", "[{\"name\": ");
    end_run("ACE", 3, 1500);
    // The unreadable text counts as an empty table and is then overwritten, so the game recovers
    // at the end of the next run.
    node->handle_local_scores(true);
    EXPECT_TRUE(printed_has("Failed to parse scores"));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]["name"].asString(), "ACE");
}
