// The local table's REPLAY tags: each entry remembers the replay its run was kept in, rows
// whose replay is still in the folder show the tag, and pressing it watches the run inside the
// game and comes back to the score screen.
#include <filesystem>

#include "engine/Director.h"
#include "engine/ScrollView.h"
#include "main/ScoresWatch.h"
#include "meta/LocalScores.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayStore.h"
#include "scores_fixture.h"
#include "support/RecordedRun.h"
#include "support/TempDir.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"

namespace {

const char* kKept = "20231114-223948-normal-0001200.hcr";

TEST(LocalScoresReplay, TheReplayNameIsStoredAndOnlyAPlainFileNameIsReadBack) {
    std::vector<Score> written{{"ACE", 900, 4, kKept}, {"OLD", 500, 2}};
    std::string stored = local_scores::write(written);
    EXPECT_EQ(stored.find("\"replay\""), stored.rfind("\"replay\"")) << "a row without a replay stores none";
    auto read = local_scores::read(stored);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].replay, kKept);
    EXPECT_EQ(read[1].replay, "");

    struct Case {
        const char* stored_value;  // the JSON of the "replay" member
        const char* read_as;
    };
    const Case cases[] = {
        {"\"20231114-223948-normal-0001200.hcr\"", kKept},
        {"\"../../.config/halcyra/x.hcr\"", ""},
        {"\"/etc/passwd\"", ""},
        {"\"..hcr\"", ""},
        {"\"notes.txt\"", ""},
        {"42", ""},
        {"{\"a\": 1}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_value);
        auto rows = local_scores::read(std::string("[{\"name\": \"ACE\", \"score\": 7, \"level\": 1, \"replay\": ") +
                                       c.stored_value + "}]");
        ASSERT_EQ(rows.size(), 1u) << "the row itself still loads";
        EXPECT_EQ(rows[0].score, 7);
        EXPECT_EQ(rows[0].replay, c.read_as);
    }
}

struct ScoresReplay : ScoresFixture {
    support::TempDir dir;
    std::string replays = dir.path() + "/replays";

    // A short real run from the bot, ended by a game over or cut; made before the fixture's
    // game launches, as the recording plays a game of its own.
    static const replay::Replay& bot_run() {
        static const replay::Replay run = [] {
            support::RecordedRunSetup setup;
            setup.clock = 1700001188;
            setup.frames = 900;
            return support::record_bot_run(setup);
        }();
        return run;
    }
    static void SetUpTestSuite() { bot_run(); }

    void SetUp() override {
        ScoresFixture::SetUp();
        std::filesystem::create_directories(replays);
        node->scores.replay_dir = replays;
        node->overlays.name = "ACE";
    }

    void keep(const std::string& name, const std::string& bytes) const { dir.write("replays/" + name, bytes); }
    // The rows carrying a tag, 0-based.
    std::vector<int> tagged_rows() const {
        std::vector<int> found;
        for (auto& tag : node->scores.local_tags) found.push_back(tag.row);
        return found;
    }
    void open_local_from_menu() {
        node->scores.scores_mode = 1;
        node->change_state(STATE_SCORES);
        node->show_scores();
        session.frames(40);  // the table's scroll settles at the top
    }
    Vec2f tag_centre(int row) const {
        for (auto& tag : node->scores.local_tags)
            if (tag.row == row && tag.label) {
                engine::Rect box = support::Session::worldBoundingBox(tag.label.get());
                return {box.x + box.width / 2, box.y + box.height / 2};
            }
        ADD_FAILURE() << "no tag shown on row " << row;
        return {0, 0};
    }
};

// The run that just ended is recorded through the real recorder and store; its row carries
// the kept file at once, and so does the stored table for later.
TEST_F(ScoresReplay, AFinishedRunsRowCarriesItsReplay) {
    auto store = std::make_shared<replay::ReplayStore>(replays);
    node->recorder = std::make_shared<replay::Recorder>([store](const replay::Replay& r) { return store->keep(r); });
    engine::settings().setString("scores", table_of(3, 100000));
    session.platform.settings->setInt("seen_tutorial", 1);
    node->scores.scores_mode = 1;
    node->button_manager->new_game();
    session.frames(30);
    level->lives_used = 3;  // no spare life: the ship's loss ends the run
    level->player->hp = 0;
    level->player->die(true);
    for (int i = 0; i < 600 && node->state() != STATE_GAME_OVER; ++i) session.frames(1);
    ASSERT_EQ(node->state(), STATE_GAME_OVER);

    std::string kept = node->scores.last_replay;
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::filesystem::exists(replays + "/" + kept));
    Json::Value table = stored();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[3]["score"].asInt(), level->score);
    EXPECT_EQ(table[3]["replay"].asString(), kept);
    EXPECT_FALSE(table[0].isMember("replay")) << "older rows stay as they were";
    EXPECT_EQ(tagged_rows(), std::vector<int>{3});
    auto& tag = node->scores.local_tags[0];
    ASSERT_TRUE(tag.label);
    EXPECT_EQ(tag.label->getString(), "REPLAY");
    EXPECT_EQ(tag.label->getParent(), node->scores.table_view->getInnerContainer());
    // the tag stands on its row's line, right of the row's text
    float line = static_cast<float>(node->scores.table_label->font()->line_height);
    EXPECT_NEAR(tag.label->getBoundingBox().maxY(), 2400.0f - line / 2 - 3 * 2 * line, 0.5f);
    EXPECT_GT(tag.label->getBoundingBox().x, node->scores.table_label->getBoundingBox().x + 28 * 8);

    // the online tables have no tags; back to the local one brings them again
    node->scores.scores_mode = 0;
    node->update_gameover();
    EXPECT_FALSE(node->scores.local_tags[0].label);
    node->scores.scores_mode = 1;
    node->update_gameover();
    EXPECT_TRUE(node->scores.local_tags[0].label);
}

// Pruned files, older rows and names that leave the folder show no tag; a kept file does.
TEST_F(ScoresReplay, OnlyRowsWhoseReplayIsStillKeptShowTheTag) {
    keep(kKept, "x");
    dir.write("outside.hcr", "x");  // beside the folder, reachable by "../outside.hcr"
    Json::Value table(Json::arrayValue);
    const char* names[] = {"20231114-000000-normal-0000999.hcr", kKept, "", "../outside.hcr", kKept};
    int score = 1000;
    for (const char* name : names) {
        Json::Value entry;
        entry["name"] = "P";
        entry["score"] = score -= 100;
        entry["level"] = 1;
        if (*name) entry["replay"] = name;
        table.append(entry);
    }
    engine::settings().setString("scores", Json::StyledWriter().write(table));
    open_local_from_menu();
    EXPECT_EQ(tagged_rows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(session.labels("REPLAY").size(), 2u);

    std::filesystem::remove(replays + "/" + kKept);  // pruned while the game runs
    node->show_scores();
    EXPECT_TRUE(tagged_rows().empty());
    EXPECT_TRUE(session.labels("REPLAY").empty());
}

// A tag whose file is damaged says so on the screen and nothing else happens.
TEST_F(ScoresReplay, PressingTheTagOfADamagedReplaySaysItCannotBePlayed) {
    std::string bytes = replay::encode(bot_run());
    keep(kKept, bytes.substr(0, bytes.size() / 2));
    engine::settings().setString("scores", local_scores::write({{"ACE", 900, 4, kKept}}));
    open_local_from_menu();
    Vec2f at = tag_centre(0);
    session.tap(at.x, at.y);
    EXPECT_EQ(node->state(), STATE_SCORES);
    EXPECT_TRUE(node->scores.watch_request.empty());
    EXPECT_TRUE(session.label("THIS REPLAY CANNOT BE PLAYED"));
    EXPECT_EQ(engine::Director::instance().getRunningScene().get(), node->getParent());
}

// The keyboard's cursor reaches the tags like any other widget: up from the buttons into the
// table's bottom-most tag on show, row by row with the arrows (the table scrolls to a row
// beyond the view), Tab in list order, and Enter watches the tag it is on.
TEST_F(ScoresReplay, TheKeysWalkTheTagsScrollingTheTableAndEnterWatches) {
    keep(kKept, replay::encode(bot_run()));
    Json::Value table;
    Json::Reader().parse(table_of(50, 100000), table, false);
    for (int row : {1, 3, 40}) table[row]["replay"] = kKept;
    engine::settings().setString("scores", Json::StyledWriter().write(table));
    open_local_from_menu();
    ASSERT_EQ(tagged_rows(), (std::vector<int>{1, 3, 40}));
    auto widget_of = [&](int row) {
        for (auto& tag : node->scores.local_tags)
            if (tag.row == row) return tag.widget;
        return std::shared_ptr<Button>();
    };
    auto focused = [&] { return node->input.focus.focused(); };
    auto press = [&](engine::KeyCode code) {
        session.platform.keyPressed(code);
        session.frames(1);
        session.platform.keyReleased(code);
        session.frames(1);
    };
    auto in_view = [&](int row) {
        for (auto& tag : node->scores.local_tags)
            if (tag.row == row) {
                engine::Rect box = support::Session::worldBoundingBox(tag.label.get());
                return box.minY() >= 300 && box.maxY() <= 600;
            }
        return false;
    };
    ASSERT_TRUE(in_view(3));
    ASSERT_FALSE(in_view(40));

    press(engine::KeyCode::UpArrow);  // shows the cursor, on Continue
    ASSERT_EQ(focused(), node->buttons.front());
    press(engine::KeyCode::UpArrow);
    ASSERT_TRUE(focused());
    ASSERT_EQ(focused()->position, Vec2f(240, 128)) << "the table's switch, between Continue and the table";
    press(engine::KeyCode::UpArrow);
    ASSERT_EQ(focused(), widget_of(3)) << "from below, the tag nearest on show, not one beyond the view";
    EXPECT_FALSE(in_view(40)) << "nothing scrolled";
    press(engine::KeyCode::UpArrow);
    EXPECT_EQ(focused(), widget_of(1));
    press(engine::KeyCode::DownArrow);
    press(engine::KeyCode::DownArrow);
    ASSERT_EQ(focused(), widget_of(40)) << "the next row with a tag, past the view";
    EXPECT_TRUE(in_view(40)) << "the table scrolled to it";
    EXPECT_FALSE(in_view(1));
    press(engine::KeyCode::UpArrow);
    EXPECT_EQ(focused(), widget_of(3));
    EXPECT_TRUE(in_view(3)) << "and back";

    press(engine::KeyCode::Tab);
    EXPECT_EQ(focused(), widget_of(40)) << "Tab goes on in the rows' order";
    press(engine::KeyCode::Tab);
    EXPECT_EQ(focused(), node->buttons.front()) << "and round to the screen's first widget";

    press(engine::KeyCode::BackTab);
    ASSERT_EQ(focused(), widget_of(40));
    press(engine::KeyCode::Enter);
    EXPECT_EQ(node->scores.watch_request, replays + "/" + kKept);
    EXPECT_EQ(node->state(), STATE_SCORES);
}

// Pressing the tag at the end of a run watches that replay in the game's own window, leaves
// with Escape, and comes back to the same score screen on the player's own settings (where
// Escape would end the game: the key that left the watch must not); left to its end, the
// watch comes back by itself.
TEST_F(ScoresReplay, PressingTheTagWatchesTheRunAndComesBack) {
    keep(kKept, replay::encode(bot_run()));
    engine::settings().setString("scores", local_scores::write({{"ACE", 900, 4, kKept}}));
    engine::settings().setString("probe", "the player's");
    auto player_settings = engine::platform().settings;
    auto* game_scene = engine::Director::instance().getRunningScene().get();
    node->overlays.name_asked = true;
    node->scores.scores_mode = 1;
    node->change_state(STATE_GAME_OVER);
    node->show_gameover();
    session.frames(40);
    ScoresWatch watch(app);

    for (bool leave_by_key : {true, false}) {
        SCOPED_TRACE(leave_by_key ? "left with Escape" : "watched to the end");
        Vec2f at = tag_centre(0);
        session.platform.tap(at);
        EXPECT_EQ(node->scores.watch_request, replays + "/" + kKept);
        watch.frame();
        ASSERT_TRUE(watch.watching());
        ASSERT_TRUE(watch.watched());
        EXPECT_NE(engine::Director::instance().getRunningScene().get(), game_scene);
        EXPECT_EQ(engine::settings().getString("probe"), "") << "the watch plays on the run's own settings";
        for (int i = 0; i < 60; ++i) watch.frame();
        EXPECT_TRUE(watch.watched()->level->player) << "the recorded run is being played";
        EXPECT_EQ(node->state(), STATE_GAME_OVER) << "the game's own screen waits";

        if (leave_by_key) {
            session.platform.keyPressed(engine::KeyCode::Escape);
            watch.frame();
            watch.frame();
            session.platform.keyReleased(engine::KeyCode::Escape);  // a few frames later, as fingers do
        } else {
            int budget = static_cast<int>(bot_run().result.end_frame) + ScoresWatch::kEndHold + 10;
            for (int i = 0; i < budget && watch.watching(); ++i) watch.frame();
        }
        ASSERT_FALSE(watch.watching());
        EXPECT_EQ(engine::Director::instance().getRunningScene().get(), game_scene);
        EXPECT_EQ(engine::platform().settings, player_settings);
        EXPECT_EQ(engine::settings().getString("probe"), "the player's");
        for (int i = 0; i < 40; ++i) watch.frame();
        EXPECT_FALSE(engine::Director::instance().hasEnded()) << "the Escape that left the watch ends nothing else";
        EXPECT_EQ(node->state(), STATE_GAME_OVER);
        EXPECT_EQ(tagged_rows(), std::vector<int>{0});
    }
}

}  // namespace
