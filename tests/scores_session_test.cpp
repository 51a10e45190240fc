// A player's first run to its end: GAME OVER, the name entry, the tables, back to the menu.
#include "app/StringFormat.h"
#include "engine/TextField.h"
#include "scores_fixture.h"
#include "ui/Button.h"

using ScoresSession = ScoresFixture;

namespace {

// Flies straight into the first enemy in sight and stays on it.
void ram_the_first_enemy(Level& level) {
    // Takes the first active ship in list order with y below 800, not the nearest, and puts the
    // player exactly on it. It runs before each frame, so the overlap is renewed however the enemy
    // moves. With no player or no matching enemy it changes nothing.
    for (auto& enemy : level.ships)
        if (level.player && enemy->active && enemy->y < 800) {
            level.player->x = enemy->x;
            level.player->y = enemy->y;
            return;
        }
}

}  // namespace

TEST_F(ScoresSession, DeathNameEntryTablesWithTheRunMarkedThenTheMenu) {
    answer_config();
    session.tap(240, 445);  // NEW GAME
    session.tap(240, 48);  // the quick help's Continue
    ASSERT_EQ(node->state(), STATE_PLAYING);
    auto& http = *session.platform.http;
    ASSERT_TRUE(http.waitForRequests(2));
    EXPECT_EQ(http.requests()[1].request.url, "/config") << "leaving the menu asks for the configuration again";
    http.answer(200, "{}");
    // At 60 frames a second this allows five minutes, 18000 frames, for the run to end; the
    // assertion after the loop tells a real end from a spent budget.
    for (int i = 0; i < 60 * 60 * 5 && node->state() != STATE_GAME_OVER_DELAY; ++i) {
        ram_the_first_enemy(*level);
        session.frames(1);
    }
    ASSERT_EQ(node->state(), STATE_GAME_OVER_DELAY);
    // 2.5 s is 150 frames: after 140 the delay must still hold, and 20 more, 160 in all, must have
    // passed it.
    session.frames(140);
    EXPECT_EQ(node->state(), STATE_GAME_OVER_DELAY) << "GAME OVER stays up for 2.5 s";
    session.frames(20);
    ASSERT_EQ(node->state(), STATE_CONFIG) << "a player without a name is asked for one";

    session.tap(240, 565);  // the name field
    ASSERT_NE(engine::TextField::focused(), nullptr);
    for (char c : std::string("ACE")) engine::TextField::focused()->insertText(std::string(1, c));
    session.tap(240, 128);  // the name entry's Continue
    ASSERT_EQ(node->state(), STATE_GAME_OVER);
    EXPECT_EQ(engine::settings().getString("name"), "ACE");

    const int wave_id = level->wave_id, score = level->score;
    ASSERT_GT(score, 0);
    const std::string own_row = string_format("***    ACE  %04d  %010d", wave_id, score);
    ASSERT_TRUE(http.waitForRequests(3));
    engine::HttpRequest submitted = http.requests()[2].request;
    EXPECT_EQ(submitted.url, "/allscores");
    EXPECT_EQ(submitted.type, engine::HttpRequest::Type::POST);
    // rfind from position 0 can match only at the very start, so 0u means the body begins with
    // this text. The hash and what follows it depend on the time played and the ship, so they are
    // not compared.
    EXPECT_EQ(submitted.body.rfind(string_format("name=ACE&level=%d&score=%d&version=v1.6.0&hash=", wave_id, score), 0),
              0u)
        << submitted.body;
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]["score"].asInt(), score);

    // The answer repeats the run's own name, level and score, so its row in the weekly table must
    // carry the *** mark.
    http.answer(200, string_format(R"({"day": "2026-12-23", "weekly": [{"name": "ACE", "level": %d, "score": %d,
                                   "c": 1}], "alltime": [], "daily": []})",
                                   wave_id, score));
    ASSERT_TRUE(wait_until([&] { return node->scores.scores_received; }));
    EXPECT_EQ(rows(node->scores.table_label->getString())[0], own_row);

    session.tap(240, 128);  // to the local table
    EXPECT_EQ(rows(node->scores.table_label->getString())[0], own_row);
    session.tap(240, 48);  // Continue
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_EQ(node->buttons[1]->enabled, 0) << "a finished run cannot be continued";
}
